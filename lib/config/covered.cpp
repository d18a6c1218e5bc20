/*
 * Filters the monitors by name and, when that selects none or all, filters them again by the
 * primary flag.
 */
#include "lib/config/covered.h"

#include <algorithm>

namespace config {

std::vector<win::Screen> covered(const std::vector<win::Screen>& screens, const Config& cfg, bool preview) {
    std::vector<win::Screen> out;
    if (screens.size() >= 2) {
        for (auto& s : screens)
            if (std::find(cfg.cover.begin(), cfg.cover.end(), s.name) != cfg.cover.end()) out.push_back(s);
        // Monitors A (primary) and B with `cover` {A, B}: both match, so the result becomes {B}.
        if (out.empty() || out.size() == screens.size()) {
            out.clear();
            for (auto& s : screens)
                if (!s.primary) out.push_back(s);
        }
    }
    if (preview && out.empty()) out = screens;
    return out;
}

}  // namespace config
