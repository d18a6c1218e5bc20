// The per-game profile journal gpu.json: for every game whose driver profiles the program changed, the
// profiles and what each held for every setting before the program first touched it, so that turning
// the game off or undoing everything puts each profile back exactly.
//
// The journal is written ahead of the elevated worker: a change in progress keeps, under "pending", the
// record before and after it and the operations handed to the worker, while the game's record is the
// union of the two (putting the union back is right whether the change happened or not). Once the
// worker's outcome is known the pending entry is settled; one left by a program that was stopped
// half-way is settled later by reading the driver (change.h).
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/gpu/op.h"
#include "app/src/gpu/state.h"

namespace gpu {

// One driver profile the program changed for a game.
struct Prof {
    std::string name;      // as the driver gave it, or the program's own "Korvelin - <game name>"
    bool created = false;  // the program made it (putting it back deletes it)
    StatePairs orig;       // per setting the program sets in it now: what the profile held before
    bool operator==(const Prof&) const = default;
};

// What the program has done to one game's profiles.
struct Rec {
    std::vector<Prof> profiles;
    std::optional<std::uint32_t> vsync;  // the VSync value given, when VSync was not left alone
    std::optional<std::uint32_t> cap;    // the frame cap, when one is set
    std::uint64_t at = 0;                // Unix seconds of the first change
    bool operator==(const Rec&) const = default;
};

// A change handed to the worker whose outcome is not recorded yet.
struct Pending {
    std::optional<Rec> before;  // nothing: the game had no record
    std::optional<Rec> after;   // nothing: the change puts the game's profiles back
    std::vector<Op> ops;        // exactly what the worker was (or is about to be) given
    std::uint64_t since = 0;    // Unix seconds when it was written
    bool operator==(const Pending&) const = default;
};

struct Store {
    std::map<std::string, Rec> games;        // by game id, in byte order
    std::map<std::string, Pending> pending;  // written only while not empty
    bool operator==(const Store&) const = default;
};

std::filesystem::path journal_path();

// The file's text: pretty JSON, two-space indentation, keys in declaration order, no final line break.
std::string journal_text(const Store& s);
// The strict reader of the file's bytes: one JSON object, then only white space; valid UTF-8 without a
// byte-order mark; no key repeated in any object; every known key with its type (numbers whole and in
// range); unknown keys skipped, missing keys at their defaults. Nothing for anything else.
std::optional<Store> parse_journal(std::string_view bytes);

// The journal; an empty one when gpu.json is missing or unreadable. A file that exists but cannot be
// parsed is moved aside to "gpu.json.bad-<unix seconds>" at once (never saved over) and noted for
// take_note. Never fails.
Store load();
// The sentence about a journal that was kept aside, once: the first call after load found it damaged
// gives it, later calls nothing, until another damaged file is found.
std::optional<std::string> take_note();
// Writes the whole journal through "gpu.json.tmp" and one replacing rename (creating the data folder);
// the error is the system's text, "<message> (os error N)". A damaged gpu.json found at that moment is
// kept aside first.
[[nodiscard]] std::expected<void, std::string> save(const Store& s);

// The union of a record before and after a change: every profile of either; for a profile in both,
// the earlier originals and the later ones for settings the earlier did not hold; VSync and cap as
// after the change (as before it when the change removes the record); the first time.
Rec merged(const std::optional<Rec>& before, const std::optional<Rec>& after);

// The operations that put these profiles back, in profile order: a profile the program made is
// deleted; a changed one gets its originals back; one with no originals gives nothing.
std::vector<Op> restore_ops(std::string_view game, const std::vector<Prof>& profiles);
// The restore operations of every game of the journal that is in the catalogue, in game-id order.
std::vector<Op> all_restore_ops(const Store& s);

// The program's own profile name for a game: "Korvelin - " and its display name.
std::string own_profile(std::string_view game_name);

}  // namespace gpu
