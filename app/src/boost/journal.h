// The undo journal boosts.json: for every boost that is on, the exact values its places held before, the
// power plan that was active before, the time and the level; and the state of Korv Mode. It holds the
// only copy of what the user had, so a file that cannot be read is kept aside rather than replaced, and
// every load-change-save sequence runs under JournalLock.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/edit.h"
#include "app/src/core/data_lock.h"

namespace boost {

struct Saved {
    std::vector<Edit> orig;           // what each place held before, val null where it did not exist
    std::optional<std::string> power; // the plan that was active before ("power" only)
    std::uint64_t at = 0;             // Unix seconds of the apply or last change
    std::uint8_t level = 0;
    std::optional<std::string> made;  // a plan the program created for this boost
    bool operator==(const Saved&) const = default;
};

struct Korv {
    std::vector<std::string> pick;
    std::vector<std::string> did;
    bool on = false;
    bool picked = false;
    bool auto_ = false;  // "auto" in the file
    std::string hotkey;
    bool by_agent = false;
    bool operator==(const Korv&) const = default;
};

struct Store {
    std::map<std::string, Saved> boosts;  // sorted by id, byte-wise
    Korv korv;
    bool operator==(const Store&) const = default;
};

std::filesystem::path journal_path();

// The pretty file form, and its strict reader (nothing for anything the form does not allow).
std::string journal_text(const Store& s);
std::optional<Store> parse_journal(std::string_view text);

// Never fails: a missing, unreadable or damaged file reads as an empty journal.
Store load();
// Whether boosts.json exists but cannot be parsed (it is then kept aside at the next save).
bool journal_damaged();
// Pretty JSON through a temporary file and one replacing rename; a damaged file is first moved aside to
// "boosts.json.bad-<unix seconds>". The error is the system's text.
[[nodiscard]] std::expected<void, std::string> save(const Store& s);

// A sentence for the page when the journal could not be read, now or earlier (a kept-aside copy exists);
// "" otherwise.
std::string journal_note();

// Serialises load-change-save sequences across the threads of this process and across the program's
// processes (the agent and the window), through "boosts.json.lock" beside the journal. Nests within one
// thread, so a caller holding it may call the engine, which takes it too.
class JournalLock {
public:
    JournalLock() : lock_("boosts.json.lock") {}

private:
    core::DataLock lock_;
};

// Unix time in whole seconds; 0 before 1970.
std::uint64_t now_secs();
// The same from a FILETIME count (100 ns since 1601).
std::uint64_t unix_secs(std::uint64_t filetime);

// Korv Mode's picks: the journal's own once the user picked, else the defaults.
std::vector<std::string> korv_picks(const Store& s);

}  // namespace boost
