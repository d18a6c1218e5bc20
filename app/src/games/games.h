// Lowering a game's own graphics settings and putting them back exactly. The first apply keeps an
// untouched copy of every account's settings file in <data folder>\<id>-originals; every apply patches
// from that copy, so levels never compound; revert writes the copies back byte for byte and forgets
// them. Undo everything and Boost profiles call these too.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/data_lock.h"

namespace games {

namespace fs = std::filesystem;

struct GameState {
    bool found = false;          // accounts > 0
    std::uint64_t accounts = 0;  // settings files found
    bool applied = false;        // a saved copy exists for one of them
    bool running = false;        // one of the game's programs runs
    std::uint8_t level = 0;      // 0 when not applied, else 1 or 2
    bool operator==(const GameState&) const = default;
};

struct LevelText {
    std::string name, what;
};

// One game card of the Boost page.
struct GameCard {
    std::string id, name, what, keep, note;
    std::vector<LevelText> levels;
    bool found = false;
    std::uint64_t accounts = 0;
    bool applied = false, running = false;
    std::uint8_t level = 1;  // the state's level, but 1 for a game not lowered
};

using Outcome = std::expected<GameState, std::string>;

// Holds every game's settings files and saved copies for a sequence of changes, across the threads of
// this process and across the program's processes ("games.lock" in the data folder). apply and revert
// take it themselves; a caller that changes several games in one go (undo everything, a Boost profile)
// holds it around them. Nests within one thread.
class Lock {
public:
    Lock() : lock_("games.lock") {}

private:
    core::DataLock lock_;
};

// Lowers every account's settings file of the game to the level (absent: 1). Checks every file first, so
// that a file Korvelin cannot handle changes nothing; a failure part way puts back what this call changed.
[[nodiscard]] Outcome apply(std::string_view id, std::optional<std::uint8_t> level);
// Writes every saved copy back over its settings file and deletes it.
[[nodiscard]] Outcome revert(std::string_view id);
// Never fails; every member is 0 or false for an id without a settings format.
GameState state(std::string_view id);
// The ids, in table order, of the games whose settings are lowered.
std::vector<std::string> applied();
// The 16 cards in table order.
std::vector<GameCard> cards();
// Whether one of the game's programs runs (a process list that cannot be taken counts as not running).
bool is_running(std::string_view id);

// <data folder>\<id>-originals, and the extension of the saved copies there ("txt", "ini" or "orig").
fs::path originals_dir(std::string_view id);
std::string backup_ext(std::string_view id);
// The temporary file a settings file is rewritten through: its extension replaced by "korvelin", or
// ".korvelin" appended when it has none.
fs::path temp_path(const fs::path& settings_file);

using json = nlohmann::ordered_json;
// {"found","accounts","applied","running","level"}
json state_json(const GameState& s);
// {"id","name","what","keep","note","levels":[{"name","what"}],"found","accounts","applied","running","level"}
json card_json(const GameCard& c);
json cards_json();

}  // namespace games
