/*
 * Turns boosts on and off and changes their level, journaling the values each one replaced. Both
 * directions hold the journal lock, load the journal, handle user values and the power plan in the
 * request loop, and queue admin boosts for one worker run after it. Originals are read before a
 * write, and an entry changes in memory only once its write has succeeded or a stopped worker is
 * found to have changed something. The journal is saved on the way out, on errors too, so work
 * already done stays undoable.
 */
#include "app/src/boost/engine.h"

#include <algorithm>

#include "app/src/boost/admin.h"
#include "app/src/boost/catalogue.h"
#include "app/src/boost/power.h"
#include "platform/os/mouse.h"
#include "platform/os/text.h"

namespace boost {

namespace {

// One admin boost waiting for the worker: what to write, what to journal.
struct Pending {
    std::string id;
    std::vector<Edit> edits;
    // On a level change this is the merged list with the first originals, not what the places hold
    // just before the worker writes.
    std::vector<Edit> orig;
    std::uint8_t level = 0;
};

// An unreadable place matches nothing, not even a wanted absence, so callers treat it as still
// changed.
bool holds(const Edit& place, const std::optional<Val>& want) {
    auto r = read_place(place);
    if (!want) return r.kind == Reading::absent;
    return r.kind == Reading::value && r.val == want;
}

// Every place of `orig` holds its original value again (or still).
bool all_original(const std::vector<Edit>& orig) {
    return std::all_of(orig.begin(), orig.end(), [](const Edit& e) { return holds(e, e.val); });
}

// Compares by place and not by value, so an edit is found even when the list holds another value
// for it.
bool addressed(const std::vector<Edit>& list, const Edit& e) {
    return std::any_of(list.begin(), list.end(), [&](const Edit& x) { return same_place(x, e); });
}

std::string display_name(const std::string& id) {
    auto* b = find(id);
    return b ? std::string(b->name) : id;
}

// Three ids give "A, B and C", two give "A and B", one stands alone.
std::string join_names(const std::vector<std::string>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += i + 1 == ids.size() ? " and " : ", ";
        out += display_name(ids[i]);
    }
    return out;
}

const std::string unfinished_text(core::elevated::text_unfinished);

// The boost "power": switch plans; nothing when skipped or done, else the error text.
std::expected<void, std::string> apply_power(Store& s, const Facts& f, std::uint8_t level, BoostResult& res) {
    Saved entry;
    auto it = s.boosts.find("power");
    if (it == s.boosts.end()) {
        // Returning here leaves no entry and no name in `did`, so the boost counts as skipped and
        // not as failed.
        if (!f.hp_listed) return {};  // this PC hides the plans
        auto active = active_plan();
        if (active == plan_ultimate) return {};  // already on the top plan
        if (!active) return std::unexpected(std::string("Windows did not say which power plan is on."));
        // Read before any switch, because revert goes back to this plan.
        entry.power = *active;
        entry.at = now_secs();
    } else {
        // On battery the level is capped at 1, and a journaled 0 counts as 1. So an entry at level
        // 2 asked for 2 on battery gives wanted 1 against 2 and steps down, while an entry at 0
        // asked for 1 changes nothing.
        std::uint8_t wanted = f.on_battery ? 1 : level;
        std::uint8_t journaled = it->second.level == 0 ? 1 : it->second.level;
        if (wanted == journaled) return {};
        // Working on a copy keeps the plan that was on before the first apply, and leaves the
        // journal untouched if a switch fails.
        entry = it->second;
    }
    bool top = false;
    if (level == 2 && !f.on_battery) {
        auto listed = plans();
        auto has = [&](std::string_view g) { return std::find(listed.begin(), listed.end(), g) != listed.end(); };
        std::optional<std::string> chosen;
        // The copy made earlier comes first, so changing levels does not pile up duplicates; a new
        // one is made only when neither it nor the listed plan exists.
        if (entry.made && has(*entry.made))
            chosen = entry.made;
        else if (has(plan_ultimate))
            chosen = std::string(plan_ultimate);
        else if (auto copy = duplicate_plan(plan_ultimate)) {
            // Noted before the switch is tried, so that the fallback below can delete the copy if
            // Windows will not switch to it.
            entry.made = copy;
            chosen = copy;
        }
        if (chosen && set_plan(*chosen)) {
            entry.level = 2;
            top = true;
        }
    }
    // Reached for level 1, on battery, or when no top plan could be set; the entry then records
    // level 1, whatever was asked.
    if (!top) {
        if (auto done = set_plan(plan_high); !done) return done;
        // The copy goes only after the high plan is on, since Windows does not delete the active
        // plan.
        if (entry.made) {
            (void)delete_plan(*entry.made);
            entry.made.reset();
        }
        entry.level = 1;
    }
    s.boosts["power"] = entry;
    res.did.push_back("power");
    return {};
}

}  // namespace

json result_value(const BoostResult& r) {
    json j = json::object();
    j["restart"] = r.restart;
    j["restore"] = r.restore ? json(*r.restore) : json(nullptr);
    j["did"] = r.did;
    return j;
}

std::string result_json(const BoostResult& r) { return result_value(r).dump(); }

// Level 0 means the boost has no levels. With two levels, asking for 3 gives the default and not
// the journaled level; asking for nothing gives the journaled level if it is still in range, else
// the default.
std::uint8_t choose_level(std::string_view id, std::optional<std::uint8_t> asked, const Store& s) {
    auto n = levels(id).size();
    if (n == 0) return 0;
    if (asked) return *asked >= 1 && *asked <= n ? *asked : default_level(id);
    if (auto it = s.boosts.find(std::string(id)); it != s.boosts.end() && it->second.level >= 1 && it->second.level <= n)
        return it->second.level;
    return default_level(id);
}

// Plans startup again without picks at the journaled level and returns the names that have no
// journaled original. Only names are compared, ignoring ASCII case. An empty plan result gives an
// empty list.
std::vector<std::string> left_out_names(const Saved& entry, const Facts& f) {
    std::uint8_t was = entry.level == 0 ? 1 : entry.level;
    std::vector<std::string> out;
    if (auto p = plan("startup", f, {}, was))
        for (auto& e : *p) {
            bool journaled = std::any_of(entry.orig.begin(), entry.orig.end(),
                                         [&](const Edit& o) { return os::iequals_ascii(o.name, e.name); });
            if (!journaled) out.push_back(e.name);
        }
    return out;
}

// Must run after the registry values are written, because it takes its numbers from them.
void mouse_live() {
    os::mouse::apply(mouse_number("MouseThreshold1"), mouse_number("MouseThreshold2"), mouse_number("MouseSpeed"));
}

// Handles each request as new or already journaled. Unknown ids, and boosts with nothing to plan,
// are passed over without an error. The first failure ends the call, and admin boosts still queued
// are then never sent.
Outcome apply(const std::vector<BoostRequest>& requests, const std::vector<std::string>& picks) {
    JournalLock lock;
    auto f = facts();
    auto s = load();
    BoostResult res;
    std::vector<Pending> batch;
    // every error answer after the journal may have changed saves it first
    auto fail = [&](std::string text) -> Outcome {
        // A failed save takes precedence over the original error, since the undo record is then
        // not on disk.
        if (auto saved = save(s); !saved) return std::unexpected(saved.error());
        return std::unexpected(std::move(text));
    };

    for (auto& req : requests) {
        auto* b = find(req.id);
        if (!b) continue;
        auto level = choose_level(req.id, req.level, s);
        if (req.id == "power") {
            if (auto done = apply_power(s, f, level, res); !done) return fail(done.error());
            continue;
        }
        auto it = s.boosts.find(req.id);
        if (it == s.boosts.end()) {
            auto edits = plan(req.id, f, picks, level);
            if (!edits) continue;
            // Read before writing, as the old values are gone afterwards. One unreadable place
            // stops the call here, before this boost has changed anything.
            auto orig = originals(*edits);
            if (!orig) return fail(orig.error());
            if (b->admin) {
                batch.push_back({req.id, *edits, *orig, level});
                continue;
            }
            // On failure write_all has already put its own edits back, so no entry is made for
            // this boost.
            if (auto done = write_all(*edits); !done) return fail(done.error());
            if (req.id == "mouse") mouse_live();
            s.boosts[req.id] = Saved{*orig, std::nullopt, now_secs(), level, std::nullopt};
            res.did.push_back(req.id);
            continue;
        }
        // journaled already: only a new level changes anything
        Saved& entry = it->second;
        if (levels(req.id).empty() || entry.level == level) continue;
        std::vector<std::string> new_picks = picks;
        // No picks on a level change means the earlier choice stands: the new level's plan, less
        // the apps left out before.
        if (req.id == "startup" && picks.empty()) {
            auto left_out = left_out_names(entry, f);
            if (auto p = plan("startup", f, {}, level))
                for (auto& e : *p)
                    if (std::find(left_out.begin(), left_out.end(), e.name) == left_out.end()) new_picks.push_back(e.name);
            // An empty list must not reach plan, because that is how the whole startup plan is
            // asked for above.
            if (new_picks.empty()) continue;
        }
        auto edits = plan(req.id, f, new_picks, level);
        if (!edits) continue;
        // a place journaled earlier keeps its first original
        std::vector<Edit> fresh;
        // If A was 1 and the old level made it 2, reading A now would journal 2 as its original.
        // Only places not yet journaled are read.
        for (auto& e : *edits)
            if (!addressed(entry.orig, e)) fresh.push_back(e);
        auto fresh_orig = originals(fresh);
        if (!fresh_orig) return fail(fresh_orig.error());
        std::vector<Edit> merged = entry.orig;
        merged.insert(merged.end(), fresh_orig->begin(), fresh_orig->end());
        // places the new level no longer plans get their original values back
        std::vector<Edit> writes = *edits;
        // With A and B journaled and a new level planning A and C, the writes are A, C and B's
        // original, while the journal holds originals for A, B and C.
        for (auto& o : entry.orig)
            if (!addressed(*edits, o)) writes.push_back(o);
        if (b->admin) {
            batch.push_back({req.id, writes, merged, level});
            continue;
        }
        if (auto done = write_all(writes); !done) return fail(done.error());
        // Set only after the write succeeded; until then the entry still describes the old level.
        entry.orig = merged;
        entry.level = level;
        res.did.push_back(req.id);
    }

    if (!batch.empty()) {
        std::vector<Op> ops;
        for (auto& p : batch) ops.push_back({p.id, p.edits});
        auto code = run_admin(ops, true);
        if (!code) {
            // Here the worker ended with an error of its own, so no queued boost is journaled;
            // user boosts done earlier in the call are still saved.
            if (!code.error().unfinished) return fail(code.error().text);
            // the worker was stopped part way: record whatever it had already changed
            bool changed = false;
            for (auto& p : batch) {
                // The places themselves tell what the stopped worker reached. A boost with even
                // one place off its original is journaled whole, since restoring an untouched
                // place does no harm.
                if (all_original(p.orig)) continue;
                changed = true;
                s.boosts[p.id] = Saved{p.orig, std::nullopt, now_secs(), p.level, std::nullopt};
            }
            return fail(unfinished_text + (changed ? " What it had already changed is recorded, so you can put it back."
                                                   : " Nothing was changed."));
        }
        res.restore = (*code & bit_no_restore_point) == 0;
        for (auto& p : batch) {
            // The lookup cannot be null, as only ids found in the catalogue were queued. For "nic"
            // a restart is needed only if the worker could not restart the card.
            if (find(p.id)->restart || (p.id == "nic" && (*code & bit_card_not_restarted))) res.restart = true;
            res.did.push_back(p.id);
            s.boosts[p.id] = Saved{p.orig, std::nullopt, now_secs(), p.level, std::nullopt};
        }
    }
    if (auto saved = save(s); !saved) return std::unexpected(saved.error());
    return res;
}

Outcome apply_ids(const std::vector<std::string>& ids, const std::vector<std::string>& picks,
                  std::optional<std::uint8_t> level) {
    std::vector<BoostRequest> reqs;
    for (auto& id : ids) reqs.push_back({id, level});
    return boost::apply(reqs, picks);
}

// Writes the journaled originals back and drops each entry that succeeded. Ids without an entry
// are ignored, so reverting twice is harmless.
Outcome revert(const std::vector<std::string>& ids) {
    JournalLock lock;
    auto s = load();
    BoostResult res;
    std::vector<std::string> errors;  // one sentence per boost that could not be put back
    std::vector<Op> batch;
    std::optional<Facts> f;

    for (auto& id : ids) {
        auto it = s.boosts.find(id);
        if (it == s.boosts.end()) continue;
        auto* b = find(id);
        if (!b) {
            s.boosts.erase(it);
            continue;
        }
        Saved& entry = it->second;
        // A saved plan marks the power entry; the others carry values in `orig`.
        if (!entry.power) {
            if (b->admin) {
                batch.push_back({id, entry.orig});
                continue;
            }
            if (auto done = write_all(entry.orig); !done) {
                // The entry stays, so the user can try again, and the loop goes on with the next
                // boost.
                errors.push_back(done.error());
                continue;
            }
            if (id == "mouse") mouse_live();
            s.boosts.erase(it);
            res.did.push_back(id);
            continue;
        }
        // the power boost: back to the plan that was on before, unless it is gone or is our own copy
        auto listed = plans();
        std::string target(plan_balanced);
        if (std::find(listed.begin(), listed.end(), *entry.power) != listed.end() && entry.power != entry.made)
            target = *entry.power;
        if (auto done = set_plan(target); !done) {
            errors.push_back(done.error());
            continue;
        }
        // Deleted after the switch, because until then the copy may be the active plan.
        if (entry.made) (void)delete_plan(*entry.made);  // a copy Windows keeps is harmless
        s.boosts.erase(it);
        res.did.push_back(id);
    }

    if (!batch.empty()) {
        // Each operation is first checked here as the worker will check it, so one that this PC can no
        // longer take (its card is gone, the driver cannot be read...) stays journaled and is named,
        // instead of making the worker refuse the others with it.
        f = facts();
        std::vector<Op> send;
        for (auto& op : batch) {
            // Each operation gets its own copy of the facts, so the card chosen for one does not
            // carry over to the next.
            Facts mine = *f;
            choose_wired(Request{{op}, false}, mine);
            if (!op_allowed(op, mine)) {
                errors.push_back(display_name(op.id) +
                                 " could not be put back: what Korvelin recorded for it no longer fits this PC, so its "
                                 "safety check will not write it.");
                continue;
            }
            // Only tests that every place can be read; the values are dropped, since the journal
            // already has the ones to write.
            if (auto o = originals(op.edits); !o) {
                errors.push_back(display_name(op.id) + " could not be put back. " + o.error());
                continue;
            }
            send.push_back(op);
        }
        // Shared by all worker paths; erasing the entry here means it must be called only for an
        // operation known to be back.
        auto done = [&](const Op& op, std::uint32_t code) {
            if (find(op.id)->restart || (op.id == "nic" && (code & bit_card_not_restarted))) res.restart = true;
            s.boosts.erase(op.id);
            res.did.push_back(op.id);
        };
        if (!send.empty()) {
            auto code = run_admin(send, false);
            if (code) {
                for (auto& op : send) done(op, *code);
            } else if (code.error().unfinished) {
                std::vector<std::string> not_back;
                for (auto& op : send) {
                    // The edits are the originals here, so places that hold them show the
                    // operation was finished before the stop.
                    if (all_original(op.edits))
                        done(op, bit_card_not_restarted);  // the values are back; the card restart may not be
                    else
                        not_back.push_back(op.id);
                }
                if (!not_back.empty())
                    errors.push_back(unfinished_text + " " + join_names(not_back) +
                                     (not_back.size() == 1 ? " may not be back yet; put it back again."
                                                           : " may not be back yet; put them back again."));
            } else if (code.error().code && send.size() > 1) {
                // the worker refused or could not write the batch: one operation must not hold back the others
                for (auto& op : send) {
                    // One run per operation, so the error can name exactly the ones that failed.
                    auto one = run_admin({op}, false);
                    if (one)
                        done(op, *one);
                    else if (one.error().code)
                        errors.push_back(display_name(op.id) +
                                         " could not be put back: Windows would not let Korvelin make that change.");
                    else
                        errors.push_back(display_name(op.id) + " could not be put back. " + one.error().text);
                }
            } else {
                errors.push_back(code.error().text);
            }
        }
    }

    // Saved before errors are reported, so boosts that did go back are not offered for undo again.
    if (auto saved = save(s); !saved) return std::unexpected(saved.error());
    if (!errors.empty()) {
        std::string text;
        for (auto& e : errors) text += (text.empty() ? "" : " ") + e;
        return std::unexpected(text);
    }
    return res;
}

}  // namespace boost
