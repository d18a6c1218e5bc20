// The driver settings the per-game profiles change, the values the program gives them, and which values
// the elevated worker accepts for each (exactly what the per-game planning produces).
#pragma once
#include <cstdint>
#include <optional>

#include "app/src/gpu/state.h"

namespace gpu {

inline constexpr std::uint32_t power_mode = 0x1057EB71;         // "Power management mode"
inline constexpr std::uint32_t prerendered = 0x007BA09E;        // "Max pre-rendered frames"
inline constexpr std::uint32_t ultra_low_latency = 0x10835000;  // "Ultra low latency"
inline constexpr std::uint32_t low_latency = 0x0005F543;        // "Low latency mode"
inline constexpr std::uint32_t vsync = 0x00A879CF;              // "Vertical sync"
inline constexpr std::uint32_t max_fps = 0x10835002;            // "Max frame rate"

inline constexpr std::uint32_t vsync_on = 0x47814940;
inline constexpr std::uint32_t vsync_off = 0x08416747;
inline constexpr std::uint32_t min_cap = 20, max_cap = 1000;

// The six, in the order the wanted settings list them.
inline constexpr std::uint32_t game_setting_ids[] = {power_mode, prerendered, ultra_low_latency,
                                                     low_latency, vsync, max_fps};

// One of the six.
bool is_game_setting(std::uint32_t id);
// A value the program gives this setting for a game with (or without) NVIDIA Reflex.
bool allowed_value(std::uint32_t id, std::uint32_t value, bool reflex);

// The wanted settings of a game: maximum performance and the lowest latency the game allows (a Reflex
// game keeps its own Reflex, another game gets Ultra low latency), then VSync when a value of on or off
// is given, then the frame cap when one from 20 to 1000 is given.
Pairs game_settings(bool reflex, std::optional<std::uint32_t> vsync_value, std::optional<std::uint32_t> cap);

}  // namespace gpu
