#include "app/src/mon/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace mon {

nlohmann::ordered_json f32_json(float v) {
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    // the shortest f32 text read as a double prints back as the same text
    return std::strtod(buf, nullptr);
}

}  // namespace mon
