// The built-in catalogue of 22 games: ids, display names, Steam numbers, executables.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace games {

struct Game {
    std::optional<std::uint32_t> steam_app;
    std::string_view id;
    std::string_view name;
    std::span<const std::string_view> exes;
    std::string_view anticheat;
    bool reflex = false;
};

// The 22 rows in catalogue order.
std::span<const Game> all();
// The row whose id equals the text byte for byte, or nothing.
const Game* find(std::string_view id);
// The first row (catalogue order, then executable order) with an executable equal to `exe` when ASCII
// capitals are folded; other bytes must match as they are. `exe` is a bare file name.
const Game* find_by_exe(std::string_view exe);

}  // namespace games
