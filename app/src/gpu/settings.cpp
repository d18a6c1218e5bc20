/*
 * Builds the list of driver settings for a game and checks single values against the same rules.
 * game_settings and allowed_value state these values separately, so a change to one needs the
 * matching change in the other.
 */
#include "app/src/gpu/settings.h"

#include <algorithm>

namespace gpu {

bool is_game_setting(std::uint32_t id) {
    return std::find(std::begin(game_setting_ids), std::end(game_setting_ids), id) != std::end(game_setting_ids);
}

bool allowed_value(std::uint32_t id, std::uint32_t value, bool reflex) {
    switch (id) {
        case power_mode: return value == 1;
        case prerendered: return value == (reflex ? 0u : 1u);
        case ultra_low_latency: return value == (reflex ? 0u : 1u);
        case low_latency: return value == (reflex ? 0u : 2u);
        case vsync: return value == vsync_on || value == vsync_off;
        case max_fps: return value >= min_cap && value <= max_cap;
        // An id outside the six is refused whatever its value.
        default: return false;
    }
}

Pairs game_settings(bool reflex, std::optional<std::uint32_t> vsync_value, std::optional<std::uint32_t> cap) {
    Pairs out{{power_mode, 1},
              {prerendered, reflex ? 0u : 1u},
              {ultra_low_latency, reflex ? 0u : 1u},
              {low_latency, reflex ? 0u : 2u}};
    if (vsync_value && (*vsync_value == vsync_on || *vsync_value == vsync_off)) out.emplace_back(vsync, *vsync_value);
    // A cap out of range, such as 19 or 1001, is left out and not clamped; the caller sees that
    // from the missing entry.
    if (cap && *cap >= min_cap && *cap <= max_cap) out.emplace_back(max_fps, *cap);
    return out;
}

}  // namespace gpu
