// Changing a game's NVIDIA profiles with the journal kept exact: what the graphics commands (turning a
// game's profile on and off, frame caps) and undo everything call.
//
// Every change runs under gpu::Lock, written ahead: the journal first records the change as in
// progress (the record before, the record after, the operations, and as the game's record the union of
// the two), then the elevated worker runs, then the journal is settled to the outcome: the record after
// on success, the record before on a definite failure (a declined prompt, a refusal, a driver error),
// and on a worker that had to be ended by what the driver now holds. A program stopped at any moment
// leaves the union, which puts back everything that may have changed; the next change (or settle() at
// start) reads the driver and settles it.
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/data_lock.h"
#include "app/src/games/catalogue.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/op.h"

namespace gpu {

// The one lock for changes to the NVIDIA driver's profiles and to gpu.json, across the threads of this
// process and across the program's processes ("gpu.json.lock" beside the journal). A command holds it
// from reading the journal and the driver for its plan until the journal is settled; it nests within
// one thread, so the functions below take it again inside. The elevated worker never takes it (its
// caller holds it). The boosts' writes to the driver's base profile take it too.
class Lock {
public:
    Lock() : lock_("gpu.json.lock") {}

private:
    core::DataLock lock_;
};

// The record adjusted to the profiles the driver has now: a profile no longer found by its name is
// followed to the one profile that now holds the game's executables, is not in the record and holds a
// value of its own for each of the record's settings (the user renamed it; the program's own profile
// renamed by the user becomes a changed one: its settings are put back, the profile is left to the
// user); a profile with no such successor is dropped (the user deleted it: nothing is left to put
// back). Planning a change on an existing record should start from this.
Rec follow_renames(const Session& s, const games::Game& g, const Rec& r);

// One change of a game's profiles: `after` is the game's new record (nothing: the game goes off),
// `ops` what the worker must do for it (none: only the journal changes). Nothing on success, else the
// sentence for the user. Takes the lock.
[[nodiscard]] std::expected<void, std::string> change(std::string_view game, const std::optional<Rec>& after,
                                        const std::vector<Op>& ops);

// Puts the game's profiles back exactly as they were and removes its record (renamed and deleted
// profiles followed). Nothing when the game has no record. Takes the lock; opens its own session.
[[nodiscard]] std::expected<void, std::string> restore_game(std::string_view game);

// Undo everything's part: every game of the journal put back. `games` counts the games removed from the
// journal (on full success every game it held, also one no longer in the catalogue); `error` is the
// sentence when some could not be put back (their records stay). The operations go to as few worker
// runs as the command line allows, each game's whole in one run.
struct Undone {
    std::size_t games = 0;
    std::optional<std::string> error;
};
Undone restore_all();

// Settles changes left in progress by a program that was stopped half-way, by reading the driver:
// every operation visible in the driver gives the record after the change, none visible the record
// before, anything else keeps the union. A change younger than the worker's time limit (its worker may
// still run) is left as it is. Called at start and inside every change. Takes the lock.
void settle();

// A game's per-game profile state as the graphics report shows it.
struct GameState {
    bool on = false;  // the game has a record: the program's settings are in force
    std::optional<std::uint32_t> vsync;
    std::optional<std::uint32_t> cap;
    bool pending = false;  // a change of it has not been settled yet
};
GameState state(const Store& s, std::string_view game);

}  // namespace gpu
