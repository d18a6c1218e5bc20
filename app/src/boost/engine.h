// Turning boosts on, changing their level and turning them off, keeping the undo journal exact. User
// values are written here; machine-wide ones go to the elevated worker in one batch. The boost "power"
// switches the active power plan instead of writing values.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/src/boost/edit.h"
#include "app/src/boost/journal.h"
#include "app/src/boost/plans.h"

namespace boost {

struct BoostRequest {
    std::string id;
    std::optional<std::uint8_t> level;  // nothing: keep the journaled level, or use the default
};

struct BoostResult {
    std::vector<std::string> did;  // changed in this call: in-process ones in request order, then the worker's
    bool restart = false;          // Windows must restart for a change to take effect
    std::optional<bool> restore;   // nothing when no worker ran; else whether it made the restore point
    bool operator==(const BoostResult&) const = default;
};

// {"restart", "restore", "did"}; result_json is its compact text.
json result_value(const BoostResult& r);
std::string result_json(const BoostResult& r);

using Outcome = std::expected<BoostResult, std::string>;

[[nodiscard]] Outcome apply(const std::vector<BoostRequest>& requests, const std::vector<std::string>& picks);
[[nodiscard]] Outcome apply_ids(const std::vector<std::string>& ids, const std::vector<std::string>& picks,
                  std::optional<std::uint8_t> level);
// Goes on after a failure; the boosts that could not be put back stay journaled and are named in the
// error, which comes after the journal was saved with the ones that were.
[[nodiscard]] Outcome revert(const std::vector<std::string>& ids);

// Changes left half-way by a process that stopped (entries and the Korv Mode record marked in progress,
// see core/write_ahead.h), settled by reading their places: a boost whose places hold anything but their
// originals stays on with them, one whose places are all as they were goes. True when anything changed.
bool settle(Store& s);
// The journal as a change under `lock` starts from: loaded, and settled when the lock is the thread's
// first (nobody in this process is half-way through a change under it).
Store load_for_change(const JournalLock& lock);
// At the start of the program, the agent and the elevated worker: settles boosts.json when it holds
// marks and no other process holds its lock now. Never waits.
void settle_journal();

// Makes Windows use the mouse values now in the registry.
void mouse_live();

// The level an apply uses (see the cpp).
std::uint8_t choose_level(std::string_view id, std::optional<std::uint8_t> asked, const Store& s);
// The startup apps the user had left out when the boost was applied at `journaled_level`.
std::vector<std::string> left_out_names(const Saved& entry, const Facts& f);

}  // namespace boost
