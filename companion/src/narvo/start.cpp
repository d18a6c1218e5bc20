#include "companion/src/narvo/start.h"

#include "platform/os/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace win {

Start read_args(std::span<const std::string> args) {
    Start s;
    auto at = std::find(args.begin(), args.end(), "--try");
    if (at != args.end()) {
        s.try_mode = true;
        std::optional<double> v;
        if (at + 1 != args.end()) v = os::decimal(*(at + 1));
        // as a float reads it: beyond a float's range is infinite, and infinite counts as no number
        bool fits = v && std::abs(*v) <= std::numeric_limits<float>::max();
        s.try_secs = std::clamp(fits ? static_cast<float>(*v) : 8.0f, 2.0f, 30.0f);
        return s;
    }
    if (std::find(args.begin(), args.end(), "--start") == args.end()) s.open_app = true;
    return s;
}

}  // namespace win
