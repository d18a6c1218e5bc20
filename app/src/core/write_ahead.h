// Write-ahead journals: how a journal in the data folder that changes places outside it (registry
// values, driver settings, power plans, game settings files) keeps the original of every place through
// a kill at any moment.
//
// The protocol, for every change of places, all of it under the journal's own lock (one exclusive lock
// file, taken by every load-change-save sequence of the journal in every process):
//  1. Load the journal and settle it (below).
//  2. Read the originals of the places, put them into the entry and mark the entry in progress
//     (`in_progress`, a Mark); save the journal. Nothing has been changed yet.
//  3. Change the places.
//  4. Save the outcome: the entry without its mark (applied), or without the entry (reverted). A change
//     that failed in a way the code knows settles its entry in memory by the same rule before saving.
// A kill between 2 and 4 leaves the marked entry holding the true originals. Settling reads the entry's
// places: when any of them differs from its original, the entry is kept as applied (its mark dropped);
// when every place holds its original, the entry is dropped. An entry that a change re-does (a new
// level) keeps its earlier form, with the originals of any places the change adds, while it is marked,
// so that keeping it leaves what was there before. A place that cannot be read counts as changed.
//
// Who settles: every process of the program at its start (the window, the agent, an elevated helper
// that finds the lock free), and every change at step 1. Any process that holds the lock knows no other
// process is between steps 2 and 4, so every mark it finds was left by a process that stopped. The one
// exception is an elevated helper, which runs on after its caller is killed: an entry it writes is
// marked `helper`, and while such a mark is younger than `helper_window` and its places still hold their
// originals, it is left in progress for a later settle.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace core::ahead {

// How long an elevated helper may still be writing after its caller stopped: the caller's wait for it
// (two minutes) and a margin.
inline constexpr std::uint64_t helper_window = 150;

struct Mark {
    std::string step;          // what was being done ("apply", "level", "revert", "on", "off"...)
    std::uint64_t since = 0;   // Unix seconds when the mark was saved
    bool helper = false;       // an elevated helper changes the places
    bool operator==(const Mark&) const = default;
};

Mark mark(std::string step, bool helper = false);

// The member form {"step", "since", "helper"}, and its strict reader (nothing for another shape).
nlohmann::ordered_json mark_json(const Mark& m);
std::optional<Mark> mark_from(const nlohmann::ordered_json& j);

// What reading an entry's places found.
enum class Found { changed, unchanged, unreadable };
// What becomes of the marked entry.
enum class Verdict { keep, drop, wait };
// `helper_done`: the caller knows no helper of this entry is still running (it has just ended).
Verdict verdict(const Mark& m, Found f, std::uint64_t now, bool helper_done = false);

// Settles every marked entry of `entries` (a map of records with a member
// `std::optional<Mark> in_progress`): `read(key, entry)` reads the places; a kept entry loses its mark,
// a dropped one leaves the map. True when anything changed.
template <class Map, class Read>
bool settle(Map& entries, std::uint64_t now, Read&& read, bool helper_done = false) {
    bool any = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.in_progress) {
            ++it;
            continue;
        }
        switch (verdict(*it->second.in_progress, read(it->first, it->second), now, helper_done)) {
            case Verdict::keep:
                it->second.in_progress.reset();
                any = true;
                ++it;
                break;
            case Verdict::drop:
                it = entries.erase(it);
                any = true;
                break;
            case Verdict::wait: ++it; break;
        }
    }
    return any;
}

// Unix seconds; 0 before 1970.
std::uint64_t now();

// A point where a kill can land: "save" after a journal save, "write" after a place was changed,
// "helper" when an elevated helper has ended. Tests set a hook that ends the process at the n-th step
// (or at a step of one kind); without one it does nothing.
void step(std::string_view what);
void set_step_hook(void (*hook)(std::string_view what));

}  // namespace core::ahead
