#include "app/src/boost/engine.h"

#include <algorithm>

#include "app/src/boost/admin.h"
#include "app/src/boost/catalogue.h"
#include "app/src/boost/power.h"
#include "lib/config/store.h"
#include "platform/os/mouse.h"
#include "platform/os/text.h"

namespace boost {

namespace {

// One admin boost waiting for the worker: what to write, the entry once it is done, and the entry as it
// was when the worker changes its level.
struct Pending {
    std::string id;
    std::vector<Edit> edits;
    Saved after;
    std::optional<Saved> before;
};

bool holds(const Edit& place, const std::optional<Val>& want) {
    auto r = read_place(place);
    if (!want) return r.kind == Reading::absent;
    return r.kind == Reading::value && r.val == want;
}

bool addressed(const std::vector<Edit>& list, const Edit& e) {
    return std::any_of(list.begin(), list.end(), [&](const Edit& x) { return same_place(x, e); });
}

std::string display_name(const std::string& id) {
    auto* b = find(id);
    return b ? std::string(b->name) : id;
}

std::string join_names(const std::vector<std::string>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += i + 1 == ids.size() ? " and " : ", ";
        out += display_name(ids[i]);
    }
    return out;
}

const std::string unfinished_text(core::elevated::text_unfinished);

using core::ahead::Found;

bool listed(const std::vector<std::string>& plans, std::string_view g) {
    return std::find(plans.begin(), plans.end(), g) != plans.end();
}

// The power boost's place is the active plan: anything but the plan that was on before is a change. A
// kept entry takes its level from the plan now active; a copy no longer listed is forgotten, and one
// made for an entry that is dropped is deleted.
Found read_power(Saved& e) {
    auto active = active_plan();
    if (!active) return Found::unreadable;
    auto all = plans();
    bool made = e.made && listed(all, *e.made);
    if (*active == *e.power) {
        if (made && *e.made != *active) (void)delete_plan(*e.made);
        return Found::unchanged;
    }
    if (!made) e.made.reset();
    e.level = *active == plan_ultimate || (e.made && *active == *e.made) ? 2 : 1;
    return Found::changed;
}

Found read_places(Saved& e) {
    if (e.power) return read_power(e);
    bool unreadable = false;
    for (auto& o : e.orig) {
        auto r = read_place(o);
        if (r.kind == Reading::unreadable) {
            unreadable = true;
            continue;
        }
        if (!(o.val ? r.kind == Reading::value && r.val == o.val : r.kind == Reading::absent)) return Found::changed;
    }
    return unreadable ? Found::unreadable : Found::unchanged;
}

// Settles one marked entry after a change whose outcome is not known in full (a failure, a helper that
// was stopped). `before` is the entry as it was when the change re-did it: when none of the places the
// change added was touched, that is what stays.
void settle_entry(Store& s, const std::string& id, const std::optional<Saved>& before, bool helper_done = true) {
    auto it = s.boosts.find(id);
    if (it == s.boosts.end() || !it->second.in_progress) return;
    Saved& e = it->second;
    switch (core::ahead::verdict(*e.in_progress, read_places(e), core::ahead::now(), helper_done)) {
        case core::ahead::Verdict::wait: return;
        case core::ahead::Verdict::drop: s.boosts.erase(it); return;
        case core::ahead::Verdict::keep: break;
    }
    e.in_progress.reset();
    if (!before || e.power) return;
    bool added_touched = std::any_of(e.orig.begin(), e.orig.end(), [&](const Edit& o) {
        return !addressed(before->orig, o) && !holds(o, o.val);
    });
    if (!added_touched) e = *before;
}

// The entry keeps what it was; only its mark goes.
void unmark(Store& s, const std::string& id) {
    if (auto it = s.boosts.find(id); it != s.boosts.end()) it->second.in_progress.reset();
}

// The boost "power": switch plans; nothing when skipped or done, else the error text.
std::expected<void, std::string> apply_power(Store& s, const Facts& f, std::uint8_t level, BoostResult& res) {
    Saved entry;
    std::optional<Saved> before;
    auto it = s.boosts.find("power");
    if (it == s.boosts.end()) {
        if (!f.hp_listed) return {};  // this PC hides the plans
        auto active = active_plan();
        if (active == plan_ultimate) return {};  // already on the top plan
        if (!active) return std::unexpected(std::string("Windows did not say which power plan is on."));
        entry.power = *active;
        entry.at = now_secs();
        entry.level = 1;
    } else {
        std::uint8_t wanted = f.on_battery ? 1 : level;
        std::uint8_t journaled = it->second.level == 0 ? 1 : it->second.level;
        if (wanted == journaled) return {};
        entry = it->second;
        before = it->second;
    }
    // written ahead: the plan that was on before, and below any copy made, reach the journal before
    // the active plan changes
    auto ahead = [&]() -> std::expected<void, std::string> {
        Saved marked = entry;
        marked.in_progress = core::ahead::mark(before ? "level" : "apply");
        s.boosts["power"] = marked;
        return save(s);
    };
    auto failed = [&](std::string text) -> std::expected<void, std::string> {
        settle_entry(s, "power", before);
        return std::unexpected(std::move(text));
    };
    if (auto e = ahead(); !e) {
        if (before)
            s.boosts["power"] = *before;
        else
            s.boosts.erase("power");
        return e;
    }
    bool top = false;
    if (level == 2 && !f.on_battery) {
        auto listed = plans();
        auto has = [&](std::string_view g) { return std::find(listed.begin(), listed.end(), g) != listed.end(); };
        std::optional<std::string> chosen;
        if (entry.made && has(*entry.made))
            chosen = entry.made;
        else if (has(plan_ultimate))
            chosen = std::string(plan_ultimate);
        else {
            // the copy's GUID is chosen and journaled before the copy exists
            auto copy = new_plan_guid();
            entry.made = copy;
            if (auto e = ahead(); !e) return failed(e.error());
            if (duplicate_plan(plan_ultimate, copy))
                chosen = copy;
            else
                entry.made.reset();
        }
        if (chosen && set_plan(*chosen)) {
            entry.level = 2;
            top = true;
        }
    }
    if (!top) {
        if (auto done = set_plan(plan_high); !done) return failed(done.error());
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

std::uint8_t choose_level(std::string_view id, std::optional<std::uint8_t> asked, const Store& s) {
    auto n = levels(id).size();
    if (n == 0) return 0;
    if (asked) return *asked >= 1 && *asked <= n ? *asked : default_level(id);
    if (auto it = s.boosts.find(std::string(id)); it != s.boosts.end() && it->second.level >= 1 && it->second.level <= n)
        return it->second.level;
    return default_level(id);
}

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

void mouse_live() {
    os::mouse::apply(mouse_number("MouseThreshold1"), mouse_number("MouseThreshold2"), mouse_number("MouseSpeed"));
}

Outcome apply(const std::vector<BoostRequest>& requests, const std::vector<std::string>& picks) {
    JournalLock lock;
    auto f = facts();
    auto s = load_for_change(lock);
    BoostResult res;
    std::vector<Pending> batch;
    // every error answer after the journal may have changed saves it first
    auto fail = [&](std::string text) -> Outcome {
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
            auto orig = originals(*edits);
            if (!orig) return fail(orig.error());
            Saved entry{*orig, std::nullopt, now_secs(), level, std::nullopt};
            if (b->admin) {
                batch.push_back({req.id, *edits, entry, std::nullopt});
                continue;
            }
            // written ahead: the originals are in the file before the first place changes
            entry.in_progress = core::ahead::mark("apply");
            s.boosts[req.id] = entry;
            if (auto e = save(s); !e) {
                s.boosts.erase(req.id);
                return std::unexpected(e.error());
            }
            if (auto done = write_all(*edits); !done) {
                settle_entry(s, req.id, std::nullopt);
                return fail(done.error());
            }
            if (req.id == "mouse") mouse_live();
            unmark(s, req.id);
            res.did.push_back(req.id);
            continue;
        }
        // journaled already: only a new level changes anything
        Saved& entry = it->second;
        if (levels(req.id).empty() || entry.level == level) continue;
        std::vector<std::string> new_picks = picks;
        if (req.id == "startup" && picks.empty()) {
            auto left_out = left_out_names(entry, f);
            if (auto p = plan("startup", f, {}, level))
                for (auto& e : *p)
                    if (std::find(left_out.begin(), left_out.end(), e.name) == left_out.end()) new_picks.push_back(e.name);
            if (new_picks.empty()) continue;
        }
        auto edits = plan(req.id, f, new_picks, level);
        if (!edits) continue;
        // a place journaled earlier keeps its first original
        std::vector<Edit> fresh;
        for (auto& e : *edits)
            if (!addressed(entry.orig, e)) fresh.push_back(e);
        auto fresh_orig = originals(fresh);
        if (!fresh_orig) return fail(fresh_orig.error());
        std::vector<Edit> merged = entry.orig;
        merged.insert(merged.end(), fresh_orig->begin(), fresh_orig->end());
        // places the new level no longer plans get their original values back
        std::vector<Edit> writes = *edits;
        for (auto& o : entry.orig)
            if (!addressed(*edits, o)) writes.push_back(o);
        Saved relevelled = entry;
        relevelled.orig = merged;
        relevelled.level = level;
        if (b->admin) {
            batch.push_back({req.id, writes, relevelled, entry});
            continue;
        }
        // while in progress the entry keeps its level, with the originals of the added places
        Saved before = entry;
        entry.orig = merged;
        entry.in_progress = core::ahead::mark("level");
        if (auto e = save(s); !e) {
            s.boosts[req.id] = before;
            return std::unexpected(e.error());
        }
        if (auto done = write_all(writes); !done) {
            settle_entry(s, req.id, before);
            return fail(done.error());
        }
        s.boosts[req.id] = relevelled;
        res.did.push_back(req.id);
    }

    if (!batch.empty()) {
        // written ahead as one save: each entry as it stands while the helper may change its places
        for (auto& p : batch) {
            Saved marked = p.before ? *p.before : p.after;
            marked.orig = p.after.orig;
            marked.in_progress = core::ahead::mark(p.before ? "level" : "apply", true);
            s.boosts[p.id] = marked;
        }
        auto restore_batch = [&] {
            for (auto& p : batch) {
                if (p.before)
                    s.boosts[p.id] = *p.before;
                else
                    s.boosts.erase(p.id);
            }
        };
        if (auto e = save(s); !e) {
            restore_batch();
            return std::unexpected(e.error());
        }
        std::vector<Op> ops;
        for (auto& p : batch) ops.push_back({p.id, p.edits});
        auto code = run_admin(ops, true);
        core::ahead::step("helper");
        if (!code) {
            // a refusal or a failed write leaves nothing changed; a helper stopped part way may have
            // changed some places, which the settling finds
            for (auto& p : batch) settle_entry(s, p.id, p.before, !code.error().still_running);
            if (!code.error().unfinished) return fail(code.error().text);
            bool changed = std::any_of(batch.begin(), batch.end(), [&](const Pending& p) {
                auto it = s.boosts.find(p.id);
                return it != s.boosts.end() && (!p.before || it->second != *p.before);
            });
            return fail(unfinished_text + (changed ? " What it had already changed is recorded, so you can put it back."
                                                   : " Nothing was changed."));
        }
        res.restore = (*code & bit_no_restore_point) == 0;
        for (auto& p : batch) {
            if (find(p.id)->restart || (p.id == "nic" && (*code & bit_card_not_restarted))) res.restart = true;
            res.did.push_back(p.id);
            Saved done = p.after;
            done.at = now_secs();
            s.boosts[p.id] = done;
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

Outcome revert(const std::vector<std::string>& ids) {
    JournalLock lock;
    auto s = load_for_change(lock);
    BoostResult res;
    std::vector<std::string> errors;  // one sentence per boost that could not be put back
    std::vector<Op> batch;
    std::optional<Facts> f;

    // written ahead: every entry about to be put back is marked (its originals are in it already), so
    // that one whose places are all back when a kill lands is dropped, not shown as on
    bool marked = false;
    for (auto& id : ids)
        if (auto it = s.boosts.find(id); it != s.boosts.end() && find(id)) {
            it->second.in_progress = core::ahead::mark("revert", find(id)->admin);
            marked = true;
        }
    if (marked)
        if (auto e = save(s); !e) return std::unexpected(e.error());

    for (auto& id : ids) {
        auto it = s.boosts.find(id);
        if (it == s.boosts.end()) continue;
        auto* b = find(id);
        if (!b) {
            s.boosts.erase(it);
            continue;
        }
        Saved& entry = it->second;
        if (!entry.power) {
            if (b->admin) {
                batch.push_back({id, entry.orig});
                continue;
            }
            if (auto done = write_all(entry.orig); !done) {
                errors.push_back(done.error());
                settle_entry(s, id, std::nullopt);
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
            settle_entry(s, id, std::nullopt);
            continue;
        }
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
            Facts mine = *f;
            choose_wired(Request{{op}, false}, mine);
            if (!op_allowed(op, mine)) {
                errors.push_back(display_name(op.id) +
                                 " could not be put back: what Korvelin recorded for it no longer fits this PC, so its "
                                 "safety check will not write it.");
                unmark(s, op.id);
                continue;
            }
            if (auto o = originals(op.edits); !o) {
                errors.push_back(display_name(op.id) + " could not be put back. " + o.error());
                unmark(s, op.id);
                continue;
            }
            send.push_back(op);
        }
        auto done = [&](const Op& op, std::uint32_t code) {
            if (find(op.id)->restart || (op.id == "nic" && (code & bit_card_not_restarted))) res.restart = true;
            s.boosts.erase(op.id);
            res.did.push_back(op.id);
        };
        // after a failure the places tell: all back means the entry goes, else it stays as applied
        auto settled = [&](const Op& op, bool helper_done) {
            settle_entry(s, op.id, std::nullopt, helper_done);
            return !s.boosts.count(op.id);
        };
        if (!send.empty()) {
            auto code = run_admin(send, false);
            core::ahead::step("helper");
            if (code) {
                for (auto& op : send) done(op, *code);
            } else if (code.error().unfinished) {
                std::vector<std::string> not_back;
                for (auto& op : send) {
                    if (settled(op, !code.error().still_running)) {
                        done(op, bit_card_not_restarted);  // the values are back; the card restart may not be
                    } else {
                        not_back.push_back(op.id);
                    }
                }
                if (!not_back.empty())
                    errors.push_back(unfinished_text + " " + join_names(not_back) +
                                     (not_back.size() == 1 ? " may not be back yet; put it back again."
                                                           : " may not be back yet; put them back again."));
            } else if (code.error().code && send.size() > 1) {
                // the worker refused or could not write the batch: one operation must not hold back the others
                for (auto& op : send) {
                    auto one = run_admin({op}, false);
                    core::ahead::step("helper");
                    if (one) {
                        done(op, *one);
                        continue;
                    }
                    unmark(s, op.id);
                    if (one.error().code)
                        errors.push_back(display_name(op.id) +
                                         " could not be put back: Windows would not let Korvelin make that change.");
                    else
                        errors.push_back(display_name(op.id) + " could not be put back. " + one.error().text);
                }
            } else {
                for (auto& op : send) unmark(s, op.id);
                errors.push_back(code.error().text);
            }
        }
    }

    if (auto saved = save(s); !saved) return std::unexpected(saved.error());
    if (!errors.empty()) {
        std::string text;
        for (auto& e : errors) text += (text.empty() ? "" : " ") + e;
        return std::unexpected(text);
    }
    return res;
}

Store load_for_change(const JournalLock& lock) {
    auto s = load();
    if (lock.outermost() && has_marks(s)) settle(s);
    return s;
}

bool settle(Store& s) {
    // the mouse values of a change left half-way take effect now, whichever way it is settled
    bool mouse = s.boosts.count("mouse") && s.boosts["mouse"].in_progress;
    bool any = core::ahead::settle(s.boosts, core::ahead::now(), [](const std::string&, Saved& e) { return read_places(e); });
    if (mouse) mouse_live();
    auto& k = s.korv;
    if (!k.in_progress) return any;
    // the boosts the switch named that are not journaled were never turned on
    std::erase_if(k.did, [&](const std::string& id) { return !s.boosts.count(id); });
    if (k.in_progress->step == "off") {
        // a switching-off that did not put everything back leaves Korv Mode on, to be switched off again
        k.on = !k.did.empty();
        k.by_agent = k.on && k.by_agent;
    } else if (!k.on && !k.did.empty()) {
        k.on = true;
        k.by_agent = k.in_progress->step == "auto on";
    }
    k.in_progress.reset();
    return true;
}

void settle_journal() {
    // a quick look first: most starts find nothing to settle and take no lock
    auto text = store::read(journal_path());
    if (!text) return;
    auto first = parse_journal(*text);
    if (!first || !has_marks(*first)) return;
    // a holder of the lock is half-way through a change of its own: its marks are not stale
    JournalLock lock(std::try_to_lock);
    if (!lock.owns() || !lock.outermost()) return;
    auto s = load();
    if (settle(s)) (void)save(s);
}

}  // namespace boost
