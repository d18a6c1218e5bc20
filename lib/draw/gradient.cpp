#include "lib/draw/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace draw {

namespace {

// The stops' colour at position p (pad beyond the ends), straight alpha.
Rgba at(const std::vector<Stop>& stops, double p) {
    if (stops.empty()) return {0, 0, 0, 0};
    if (p <= stops.front().pos) return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        auto& a = stops[i - 1];
        auto& b = stops[i];
        if (p <= b.pos) {
            double f = b.pos > a.pos ? (p - a.pos) / (b.pos - a.pos) : 1;
            return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                    a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
        }
    }
    return stops.back().color;
}

std::uint32_t premul(const Rgba& c) {
    auto ch = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::uint32_t a = ch(c.a);
    auto m = [a](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * double(a))); };
    return a << 24 | m(c.r) << 16 | m(c.g) << 8 | m(c.b);
}

}  // namespace

void paint_radial(Pixmap& dst, Point centre, double radius, const std::vector<Stop>& stops) {
    constexpr int entries = 65536;
    std::vector<std::uint32_t> lut(entries + 1);
    for (int i = 0; i <= entries; ++i) lut[std::size_t(i)] = premul(at(stops, std::sqrt(double(i) / entries)));
    std::uint32_t beyond = premul(at(stops, 1.0 + 1e-9));
    float scale = radius > 0 ? float(entries / (radius * radius)) : 0.0f;

    int w = dst.width(), h = dst.height();
    std::vector<float> dx2(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        float d = float(x + 0.5 - centre.x);
        dx2[std::size_t(x)] = d * d * scale;
    }
    auto dy2 = [&](int y) {
        float d = float(y + 0.5 - centre.y);
        return d * d * scale;
    };
    // Centred on the pixmap, the gradient is its own mirror image: each row's right half is its left
    // half reversed and the rows below the centre repeat those above. Only rows and columns whose
    // squared distances are equal are copied, so the pixels are the same as looking every one up.
    int half = w;
    bool mirrored = true;
    for (int x = 0; x < w / 2 && mirrored; ++x) mirrored = dx2[std::size_t(x)] == dx2[std::size_t(w - 1 - x)];
    if (mirrored) half = (w + 1) / 2;
    auto bytes = dst.bytes();
    auto row_at = [&](int y) { return reinterpret_cast<std::uint32_t*>(bytes.data() + std::size_t(y) * dst.stride()); };
    for (int y = 0; y < h; ++y) {
        auto* row = row_at(y);
        float q2 = dy2(y);
        int twin = h - 1 - y;
        if (twin < y && dy2(twin) == q2) {
            std::memcpy(row, row_at(twin), std::size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < half; ++x) {
            float q = dx2[std::size_t(x)] + q2;
            row[x] = q <= float(entries) ? lut[std::size_t(q)] : beyond;
        }
        for (int x = half; x < w; ++x) row[x] = row[w - 1 - x];
    }
}

}  // namespace draw
