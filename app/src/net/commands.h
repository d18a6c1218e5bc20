// Commands of the game-server pings and the test under load.
#pragma once
#include <atomic>

#include "app/src/cmd/dispatch.h"

namespace net {

[[nodiscard]] cmd::Answer net_games_command(const cmd::Args& a);       // net_games (sync)
[[nodiscard]] cmd::Answer net_servers_command(const cmd::Args& a);     // net_servers {game} (blocking pool)
[[nodiscard]] cmd::Answer net_bloat_command(const cmd::Args& a);       // net_bloat (blocking pool, one at a time)
[[nodiscard]] cmd::Answer net_bloat_live_command(const cmd::Args& a);  // net_bloat_live (sync)

// The busy flag of the test under load.
std::atomic<bool>& bloat_busy();

}  // namespace net
