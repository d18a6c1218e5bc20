/*
 * Compares a checked profile with what this PC has now, and either shows the difference or carries
 * it out. plan_profile gives each boost and game a state: "new", "change", "same" or "skip".
 * check_profile returns that plan for display, while apply_profile makes a fresh one under the
 * journal lock and acts on its "new" and "change" items. Failures collect as sentences that answer
 * joins after the count of changes; once applying has begun, only a failure to save the Korv Mode
 * picks ends it early.
 */
#include "app/src/shell/profile_plan.h"

#include <algorithm>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/shell/names.h"

namespace shell {

namespace {

using json = nlohmann::ordered_json;
using Fail = std::unexpected<std::string>;

std::string boost_name(std::string_view id) {
    auto* b = boost::find(id);
    return b ? std::string(b->name) : std::string(id);
}

ProfileItem boost_item(const PBoost& pb, const boost::Card& card) {
    // Filled by position: level_name, state and why start empty and are set below.
    ProfileItem it{"boost", pb.id, card.name, pb.level, "", card.big, card.admin, card.restart, "", ""};
    auto levels = boost::levels(pb.id);
    // Levels count from 1 and the list from 0, so level 2 reads levels[1]. A boost without levels
    // keeps an empty level name.
    if (pb.level >= 1 && pb.level <= levels.size()) it.level_name = levels[pb.level - 1].name;
    if (card.state == "already") {
        it.state = "same";
        it.why = "This PC already has it.";
    } else if (card.state == "na") {
        it.state = "skip";
        it.why = card.note.empty() ? "Not needed on this PC." : card.note;
    } else if (card.state == "on" && !levels.empty() && card.level != pb.level) {
        // Any different level is a change, lower ones too: on at 3 with 2 asked gives "change".
        // Without levels the number has no meaning, so such a boost falls through to "same".
        it.state = "change";
        it.why = "On now at level " + std::to_string(card.level) + ".";
    } else if (card.state == "on") {
        it.state = "same";
        it.why = "Already on.";
    } else {
        it.state = "new";
    }
    return it;
}

ProfileItem game_item(const PGame& pg, const games::GameCard& card) {
    ProfileItem it{"game", pg.id, card.name, pg.level, "", false, false, false, "new", ""};
    if (pg.level >= 1 && pg.level <= card.levels.size()) it.level_name = card.levels[pg.level - 1].name;
    // Tested first, so a game already set stays "same" even while it is open. Its level is not
    // compared, so games have no "change" state, and apply_games looks only for "new".
    if (card.applied) {
        it.state = "same";
        it.why = "Already set.";
    } else if (!card.found) {
        it.state = "skip";
        it.why = "Not found on this PC.";
    } else if (card.running) {
        it.state = "skip";
        it.why = "The game is open. Close it, then import again.";
    }
    return it;
}

// One boost::apply for every boost the plan turns on or changes. Counts what was turned on: the
// engine's list, or after a failure part way what the journal now records as changed, since those stay
// on and can be put back; the error names the boosts that were not turned on.
std::size_t apply_boosts(const Profile& p, const ProfileCheck& plan, const boost::Store& before,
                         std::vector<std::string>& errors) {
    std::vector<boost::BoostRequest> asked;
    for (auto& it : plan.items)
        if (it.kind == "boost" && (it.state == "new" || it.state == "change")) asked.push_back({it.id, it.level});
    if (asked.empty()) return 0;
    std::vector<std::string> picks;
    // parse_profile refuses repeated boosts, so at most one entry matches.
    for (auto& b : p.boosts)
        if (b.id == "startup") picks = b.pick;
    auto r = boost::apply(asked, picks);
    if (r) return r->did.size();
    auto after = boost::load();
    std::size_t done = 0;
    std::vector<std::string> not_done;
    for (auto& a : asked) {
        auto now = after.boosts.find(a.id);
        auto was = before.boosts.find(a.id);
        // Changed means new in the journal or at another level than before. From level 1 to 2
        // counts as done; still at level 1 goes into not_done.
        bool changed = now != after.boosts.end() && (was == before.boosts.end() || was->second.level != now->second.level);
        if (changed)
            ++done;
        else
            not_done.push_back(boost_name(a.id));
    }
    // naming leaves out boosts the engine's error already mentions. When it mentions them all, the
    // entry is the engine's own text alone.
    errors.push_back(naming("Not turned on: ", not_done, ".", r.error()) + r.error());
    return done;
}

std::size_t apply_games(const ProfileCheck& plan, std::vector<std::string>& errors) {
    games::Lock lock;  // every game of the profile in one go
    std::size_t done = 0;
    for (auto& it : plan.items) {
        if (it.kind != "game" || it.state != "new") continue;
        // Each game is applied on its own, so one failure does not stop the next, and each error
        // is kept.
        if (auto r = games::apply(it.id, it.level))
            ++done;
        else
            errors.push_back(r.error());
    }
    return done;
}

// With errors the answer is a failure, yet it still opens with what did succeed, for example
// "Done. 1 change turned on", so the user knows what stayed on.
std::expected<std::string, std::string> answer(std::size_t n, const std::vector<std::string>& errors) {
    std::string lead = n == 0 ? "Nothing new to turn on. Your Korv Mode picks are saved."
                              : "Done. " + std::to_string(n) + " change" + (n == 1 ? "" : "s") +
                                    " turned on, and each one can be put back.";
    if (errors.empty()) return lead;
    return Fail(lead + " " + join_sentences(errors));
}

}  // namespace

// Reads only its arguments and the built-in tables, and changes nothing.
ProfileCheck plan_profile(const Profile& p, const std::vector<boost::Card>& boosts,
                          const std::vector<games::GameCard>& games) {
    ProfileCheck out;
    for (auto& pb : p.boosts) {
        auto card = std::find_if(boosts.begin(), boosts.end(), [&](const boost::Card& c) { return c.id == pb.id; });
        // An entry without a card gets no item, so it is neither shown nor applied.
        if (card != boosts.end()) out.items.push_back(boost_item(pb, *card));
    }
    for (auto& pg : p.games) {
        auto card = std::find_if(games.begin(), games.end(), [&](const games::GameCard& c) { return c.id == pg.id; });
        if (card != games.end()) out.items.push_back(game_item(pg, *card));
    }
    for (auto& id : p.korv.pick) {
        auto* b = boost::find(id);
        // "narvo" is a pick but not looked up as a boost, so its name is given here.
        out.korv.push_back(id == "narvo" ? "Narvo" : b ? std::string(b->name) : "");
    }
    out.auto_ = p.korv.auto_;
    if (auto* h = korv_mode::hotkey(p.korv.hotkey)) out.hotkey = h->label;
    return out;
}

json check_json(const ProfileCheck& c) {
    json items = json::array();
    for (auto& it : c.items) {
        json o = json::object();
        o["kind"] = it.kind;
        o["id"] = it.id;
        o["name"] = it.name;
        o["level"] = it.level;
        o["level_name"] = it.level_name;
        o["big"] = it.big;
        o["admin"] = it.admin;
        o["restart"] = it.restart;
        o["state"] = it.state;
        o["why"] = it.why;
        items.push_back(std::move(o));
    }
    json j = json::object();
    j["items"] = std::move(items);
    j["korv"] = c.korv;
    j["auto"] = c.auto_;
    j["hotkey"] = c.hotkey;
    return j;
}

std::expected<ProfileCheck, std::string> check_profile(std::string_view text) {
    auto p = parse_profile(text);
    if (!p) return Fail(p.error());
    // No journal lock is taken here, so this plan is a snapshot for display; apply_profile does
    // not reuse it.
    return plan_profile(*p, boost::cards(), games::cards());
}

// The whole text is parsed before anything changes. Then come boosts, games, picks, and last the
// automatic settings.
std::expected<std::string, std::string> apply_profile(std::string_view text) {
    auto p = parse_profile(text);
    if (!p) return Fail(p.error());
    std::size_t n = 0;
    std::vector<std::string> errors;
    {
        // the plan shown is the plan followed: no other journal change lands between planning and applying
        boost::JournalLock journal;
        // The same store feeds the plan and the later before-and-after comparison in apply_boosts,
        // so both start from one state.
        auto before = boost::load();
        auto plan = plan_profile(*p, boost::cards(before), games::cards());
        n += apply_boosts(*p, plan, before, errors);
        n += apply_games(plan, errors);
        // A profile without picks leaves the present ones alone.
        if (!p->korv.pick.empty()) {
            if (auto e = korv_mode::set_picks(p->korv.pick)) {
                // the settings after it are not changed either; what was turned on is still said
                errors.push_back(*e);
                // errors has just gained an entry, so answer returns a failure and error() may be
                // read.
                return Fail(answer(n, errors).error());
            }
        }
    }
    // Korv Mode's automatic switch and hotkey: set_auto starts or stops the agent, so only on a change
    auto s = boost::load();
    // Compared with a newly loaded store, since the steps above may have written to the journal.
    // The lock's block has ended by now.
    if (s.korv.auto_ != p->korv.auto_ || s.korv.hotkey != p->korv.hotkey)
        if (auto r = korv_mode::set_auto(p->korv.auto_, p->korv.hotkey); !r) errors.push_back(r.error());
    return answer(n, errors);
}

}  // namespace shell
