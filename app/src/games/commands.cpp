/*
 * Unpacks command arguments, calls the game functions and turns their outcome into JSON or an
 * error.
 */
#include "app/src/games/commands.h"

#include "app/src/games/games.h"
#include "app/src/games/sens.h"

namespace games {

namespace {

cmd::Answer answer(const Outcome& o) {
    if (!o) return std::unexpected(o.error());
    return state_json(*o);
}

}  // namespace

cmd::Answer cmd_game_apply(const cmd::Args& a) {
    auto id = a.text("id");
    // A missing level is passed on as missing, not replaced here.
    auto level = a.opt_u8("level");
    return answer(games::apply(id, level));
}

cmd::Answer cmd_game_revert(const cmd::Args& a) { return answer(games::revert(a.text("id"))); }

cmd::Answer cmd_game_sens(const cmd::Args&) {
    cmd::json out = cmd::json::array();
    // When no sensitivity is found the array stays empty.
    for (auto& s : sensitivities()) out.push_back(cmd::json{{"id", s.id}, {"sens", s.sens}});
    return out;
}

}  // namespace games
