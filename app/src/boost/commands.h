// The Boost page's commands: boosts, boost_apply, boost_revert, restore_point.
#pragma once
#include <functional>

#include "app/src/cmd/dispatch.h"

namespace boost {

[[nodiscard]] cmd::Answer cmd_boosts(const cmd::Args& a);
[[nodiscard]] cmd::Answer cmd_boost_apply(const cmd::Args& a);
[[nodiscard]] cmd::Answer cmd_boost_revert(const cmd::Args& a);
[[nodiscard]] cmd::Answer cmd_restore_point(const cmd::Args& a);

// The game cards of the Boost page come from the games module; until it provides them the list is empty.
void set_game_cards(std::function<cmd::json()> source);

}  // namespace boost
