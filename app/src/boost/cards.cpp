/*
 * Builds the Boost page's cards by joining the catalogue's fixed texts, the facts of this PC and
 * the journal of boosts that are on. The journal is asked first and wins; otherwise the boost's
 * plan is compared with what the PC holds now, and a boost without a plan becomes "na" with a note
 * from na_note. card_json then turns a finished card into the page's JSON and adds the level
 * texts. Nothing here writes a setting.
 */
#include "app/src/boost/cards.h"

#include "app/src/boost/catalogue.h"
#include "app/src/boost/plans.h"
#include "app/src/boost/power.h"

namespace boost {

namespace {

// An id without a sentence gives an empty note, so its card shows "na" with no reason.
std::string na_note(std::string_view id) {
    if (id == "startup") return "Nothing that starts with Windows for you can be switched off safely. Nice.";
    if (id == "hags") return "Only offered for NVIDIA and AMD cards on Windows 10 2004 or newer.";
    if (id == "nic") return "Only for a network cable. Windows is not using a wired card for the internet right now.";
    if (id == "msi") return "No graphics card was found to change.";
    if (id == "widgets") return "Windows 10 does not have Widgets.";
    if (id == "nvidia" || id == "shader") return "Only for NVIDIA graphics cards.";
    return "";
}

}  // namespace

std::vector<Card> cards(const Store& s) {
    auto f = facts();
    auto active = active_plan();
    std::vector<Card> out;
    for (auto& b : catalogue()) {
        Card c;
        c.id = b.id;
        c.name = b.name;
        c.group = b.advanced ? "advanced" : "windows";
        c.what = b.what;
        c.why = b.why;
        c.cost = b.cost;
        c.admin = b.admin;
        c.restart = b.restart;
        c.korv = b.korv;
        c.big = b.big;
        auto entry = s.boosts.find(c.id);
        if (entry != s.boosts.end()) {
            c.state = "on";
        } else if (c.id == "power") {
            // Only Ultimate counts as already in place. On High performance the card stays "off",
            // because level 2 still has something to add.
            if (active == plan_ultimate) {
                c.state = "already";
            } else if (f.hp_listed) {
                c.state = "off";
                if (active == plan_high) c.note = "You already use High performance. Level 2, Ultimate Performance, goes a step further.";
            } else {
                c.state = "na";
                c.note = "This PC hides the High performance plan, which is normal on many laptops. Balanced is fine here.";
            }
        } else if (c.id == "startup") {
            // Planned at level 3, the widest, so the items cover the apps of every class; item_lv
            // below lets the page narrow them to a lower level.
            if (auto p = plan("startup", f, {}, 3)) {
                c.items = pending_names(*p);
                c.state = c.items.empty() ? "already" : "off";
            } else {
                c.state = "na";
                c.note = na_note(c.id);
            }
        } else if (auto p = plan(c.id, f, {}, default_level(c.id))) {
            // the driver's own settings are not compared: the card stays "off" until Korvelin applies it
            if (c.id == "nvidia" || c.id == "shader" || p->empty())
                c.state = "off";
            else
                c.state = pending_names(*p).empty() ? "already" : "off";
        } else {
            c.state = "na";
            c.note = na_note(c.id);
        }
        // Runs after the state is chosen and replaces a note set above, so a laptop on High
        // performance shows the battery or plug-in note instead.
        if (c.id == "power" && f.laptop && c.state != "na")
            c.note = f.on_battery ? "This laptop is on battery, so only Level 1 is used. Ultimate Performance would drain it much faster."
                                  : "This is a laptop, so plug it in while you play.";
        // Keeps item_lv the same length as items, entry for entry. An item without a class counts
        // as 3.
        for (auto& item : c.items) c.item_lv.push_back(startup_class(item).value_or(3));
        // A journal level of 0 means none was recorded, so the default is shown.
        c.level = entry != s.boosts.end() && entry->second.level != 0 ? entry->second.level : default_level(c.id);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Card> cards() { return cards(load()); }

json card_json(const Card& c) {
    json j = json::object();
    j["id"] = c.id;
    j["name"] = c.name;
    j["group"] = c.group;
    j["what"] = c.what;
    j["why"] = c.why;
    j["cost"] = c.cost;
    j["admin"] = c.admin;
    j["restart"] = c.restart;
    j["korv"] = c.korv;
    j["big"] = c.big;
    j["state"] = c.state;
    j["note"] = c.note;
    j["items"] = c.items;
    j["item_lv"] = c.item_lv;
    json levels_j = json::array();
    // Stays an empty array for a boost without levels.
    for (auto& l : levels(c.id)) levels_j.push_back({{"name", l.name}, {"what", l.what}});
    j["levels"] = levels_j;
    j["level"] = c.level;
    return j;
}

}  // namespace boost
