/*
 * Works out the fade-in alpha and the frame timer period that frame_tick and retime apply.
 */
#include "companion/src/narvo/pace.h"

#include <algorithm>
#include <cmath>

namespace win {

std::uint8_t fade_alpha(float t) {
    float l = std::min(t / 0.45f, 1.0f);
    // Halfway, at t = 0.225, l is 0.5 and the alpha is already 191, so the fade slows towards its
    // end.
    float a = 255 * (1 - (1 - l) * (1 - l));
    return std::uint8_t(std::clamp(a, 0.0f, 255.0f));
}

Period period(std::span<const Shows> visible, bool intro_done) {
    std::uint32_t ms = intro_done ? 1000 : 125;
    if (!visible.empty()) {
        ms = 1000;
        for (auto& s : visible) {
            std::uint32_t one = s.logo ? 33 : (s.sprite || s.animated) ? 125 : 1000;
            ms = std::min(ms, one);
        }
        if (!intro_done) ms = std::min<std::uint32_t>(ms, 125);
    }
    return {ms, ms < 100 ? 0u : ms < 1000 ? 15u : 100u};
}

}  // namespace win
