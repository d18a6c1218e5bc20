/*
 * Answers the Boost page's commands by passing their arguments to the boost engine, the journal or
 * the elevated worker, and turning the outcome into JSON or an error text. The game cards come
 * through a callback that another module sets, kept behind a mutex.
 */
#include "app/src/boost/commands.h"

#include <mutex>

#include "app/src/boost/admin.h"
#include "app/src/boost/cards.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"

namespace boost {

namespace {

struct Games {
    std::mutex mu;
    std::function<cmd::json()> source;
};

Games& games() {
    // Deliberately never deleted, so it still exists while other static objects are destroyed at
    // exit.
    static Games* g = new Games;
    return *g;
}

cmd::json game_cards() {
    std::function<cmd::json()> source;
    {
        std::lock_guard lock(games().mu);
        // Copied under the lock but called after it is released, so a slow source blocks nobody
        // and may itself call set_game_cards without a deadlock.
        source = games().source;
    }
    return source ? source() : cmd::json::array();
}

cmd::Answer answer(const Outcome& o) {
    if (!o) return std::unexpected(o.error());
    return result_value(*o);
}

}  // namespace

void set_game_cards(std::function<cmd::json()> source) {
    std::lock_guard lock(games().mu);
    games().source = std::move(source);
}

cmd::Answer cmd_boosts(const cmd::Args&) {
    // One journal snapshot serves the cards and the Korv values, so they agree.
    auto s = load();
    cmd::json cards_j = cmd::json::array();
    for (auto& c : cards(s)) cards_j.push_back(card_json(c));
    cmd::json j = cmd::json::object();
    j["cards"] = cards_j;
    j["games"] = game_cards();
    j["korv"] = korv_picks(s);
    j["korv_on"] = s.korv.on;
    // a record of boosts Korvelin could not read (it is kept aside, never silently replaced)
    j["journal_note"] = journal_note();
    return j;
}

cmd::Answer cmd_boost_apply(const cmd::Args& a) {
    auto id = a.text("id");
    auto picks = a.texts("pick");
    auto level = a.opt_u8("level");
    if (picks.size() > 64) return std::unexpected(std::string("Too many"));
    return answer(apply_ids({id}, picks, level));
}

cmd::Answer cmd_boost_revert(const cmd::Args& a) {
    auto id = a.text("id");
    return answer(revert({id}));
}

cmd::Answer cmd_restore_point(const cmd::Args&) {
    auto code = run_admin({}, true);
    if (!code) return std::unexpected(code.error().text);
    // Codes 0 and 32 give true; 16 and 48 contain the bit and give false.
    return cmd::json((*code & bit_no_restore_point) == 0);
}

}  // namespace boost
