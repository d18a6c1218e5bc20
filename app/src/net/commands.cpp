/*
 * Answers the network commands: it validates the input, keeps the load test to one run at a time,
 * and turns results into JSON or an error sentence.
 */
#include "app/src/net/commands.h"

#include "app/src/games/catalogue.h"
#include "app/src/net/load.h"
#include "app/src/net/servers.h"

namespace net {

cmd::Answer net_games_command(const cmd::Args&) {
    auto list = cmd::json::array();
    for (auto& g : games::all()) list.push_back({{"id", g.id}, {"name", g.name}});
    return list;
}

cmd::Answer net_servers_command(const cmd::Args& a) {
    auto game = a.text("game");
    if (game.size() >= 33 || !games::find(game)) return std::unexpected(std::string("Unknown game"));
    return servers(game);
}

std::atomic<bool>& bloat_busy() {
    static std::atomic<bool> busy{false};
    return busy;
}

cmd::Answer net_bloat_command(const cmd::Args&) {
    // exchange sets the flag and returns its old value in one step, so only one of two
    // simultaneous calls goes on. A refused call returns before clear exists and leaves the
    // running test's flag set.
    if (bloat_busy().exchange(true)) return std::unexpected(std::string("The test is already running."));
    // cleared by the thread that ran the test, however the work ends
    struct Clear {
        ~Clear() { bloat_busy().store(false); }
    } clear;
    auto r = load_test();
    if (!r) return std::unexpected(r.error());
    return to_json(*r);
}

cmd::Answer net_bloat_live_command(const cmd::Args&) { return to_json(live_record().get()); }

}  // namespace net
