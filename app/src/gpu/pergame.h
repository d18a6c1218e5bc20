// A game's own NVIDIA profile settings (maximum performance, the lowest latency the game allows, VSync as
// the main screen calls for) and its frame cap: the advice for the main screen, the guard that refuses a
// change that would do harm or cannot work, the plan that turns the wanted settings into the worker's
// operations and the game's new journal record, and the two commands' flows. The main process only
// reads the driver; the change itself goes through change.h (written ahead, the elevated worker).
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/games/catalogue.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/facts.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/op.h"

namespace gpu {

// The frame-cap and VSync advice for the main screen.
struct Advice {
    std::string title;
    std::string text;
    std::optional<std::uint32_t> cap;
    std::string_view vsync;  // "on", "off" or "leave" (the profile's VSync is left alone)
    bool operator==(const Advice&) const = default;
};
Advice advice(std::optional<std::uint32_t> hz, Vrr vrr, bool reflex);

// The VSync value a word asks for: "on" and "off" give their driver values, any other word nothing.
std::optional<std::uint32_t> vsync_value(std::string_view word);

// A session for changing this game's profile, or why not: not an NVIDIA card, the game runs, no driver.
std::expected<Session, std::string> guard(const games::Game& g);

struct Plan {
    std::vector<Op> ops;
    Rec rec;  // the game's record once the operations are done
};
// The operations that give the game its wanted settings, from its existing record (grown by settings
// newly wanted, with what the profile holds now; shrunk by settings no longer wanted, which are put
// back) or, without one, on the profiles holding its executables or on a new profile of the program's.
std::expected<Plan, std::string> plan(const Session& s, const games::Game& g, const std::optional<Rec>& existing,
                                      std::optional<std::uint32_t> vsync, std::optional<std::uint32_t> cap);

// gpu_game and gpu_cap: one sentence for the user, or the error sentence.
std::expected<std::string, std::string> game_on(std::string_view id);
std::expected<std::string, std::string> game_off(std::string_view id);
std::expected<std::string, std::string> set_cap(std::string_view id, std::optional<std::uint32_t> fps);

inline constexpr std::string_view text_unknown_game = "Unknown game";
inline constexpr std::string_view text_not_nvidia = "Per-game profiles are for NVIDIA graphics cards.";
inline constexpr std::string_view text_cap_range = "Pick a cap between 20 and 1000 FPS.";

}  // namespace gpu
