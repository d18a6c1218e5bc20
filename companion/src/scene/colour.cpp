/*
 * Reads colour text, turns a hue into a colour and samples pictures between pixels. Colours stay
 * unclamped floats, so a caller that needs real channel values limits them itself. samp has no
 * failure signal: a picture with no pixels, or fewer than its size calls for, gives four zeros.
 */
#include "companion/src/scene/colour.h"

#include <charconv>
#include <cmath>

namespace scene {

Rgb hex(std::string_view text) {
    std::uint32_t v = 0xFF7A1A;
    std::string_view s = text;
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    bool digits = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    std::uint32_t n = 0;
    // The length is checked on the untouched text, so seven digits without a "#" pass too;
    // "1ff7a1a" gives a red of 511.
    if (digits && text.size() == 7) {
        auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), n, 16);
        if (err == std::errc() && end == s.data() + s.size()) v = n;
    }
    return {float(v >> 16), float((v >> 8) & 255), float(v & 255)};
}

Rgb wheel(float hue, float l, float f) {
    auto ch = [&](float n) {
        float k = std::fmod(n + hue / 30.0f, 12.0f);
        return 255.0f * (l - f * std::clamp(std::min(k - 3.0f, 9.0f - k), -1.0f, 1.0f));
    };
    return {ch(0), ch(8), ch(4)};
}

std::array<float, 4> samp(const Picture& p, float x, float y) {
    std::array<float, 4> out{};
    if (p.width == 0 || p.height == 0 || p.pixels.size() < p.width * p.height * 4) return out;
    auto index = [](float v, std::size_t n) -> std::size_t {
        // Catches NaN as well as values at or below 0. The upper limit is compared in double
        // before the cast, so a huge coordinate can't overflow it.
        if (!(v > 0)) return 0;
        double t = std::trunc(double(v));
        return t >= double(n - 1) ? n - 1 : std::size_t(t);
    };
    std::size_t x0 = index(x, p.width), y0 = index(y, p.height);
    std::size_t x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    float fx = std::isfinite(x) ? x - std::trunc(x) : 0, fy = std::isfinite(y) ? y - std::trunc(y) : 0;
    const std::uint8_t* px = p.pixels.data();
    auto at = [&](std::size_t cx, std::size_t cy, int k) { return float(px[(cy * p.width + cx) * 4 + std::size_t(k)]); };
    for (int k = 0; k < 4; ++k) {
        float top = at(x0, y0, k) * (1 - fx) + at(x1, y0, k) * fx;
        float bottom = at(x0, y1, k) * (1 - fx) + at(x1, y1, k) * fx;
        out[std::size_t(k)] = top + fy * (bottom - top);
    }
    return out;
}

}  // namespace scene
