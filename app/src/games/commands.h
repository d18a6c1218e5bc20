// The games' commands of the Boost page: game_apply, game_revert and game_sens.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace games {

// {id, level (absent or null: 1)}: the game's state after lowering, or the sentence.
[[nodiscard]] cmd::Answer cmd_game_apply(const cmd::Args& a);
// {id}: the game's state after putting its settings back, or the sentence.
[[nodiscard]] cmd::Answer cmd_game_revert(const cmd::Args& a);
// [{id, sens}] for the games whose sensitivity was found; never an error.
[[nodiscard]] cmd::Answer cmd_game_sens(const cmd::Args& a);

}  // namespace games
