/*
 * Does the scene's rectangle arithmetic and derives the sprite, hint, ripple and clock areas from
 * the cover's size. Edges are compared in 64 bits through right() and bottom(), so x + w cannot
 * overflow, and areas computed in double pass through sat on their way into a Rect. The functions
 * share no state, so they can be called in any order.
 */
#include "companion/src/scene/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene {

std::int32_t sat(double v) {
    // NaN fails both comparisons below, so it needs its own test. The limits are tested before the
    // cast because converting an out-of-range double to an integer is undefined.
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

std::int32_t round_sat(double v) { return sat(std::round(v)); }

bool intersects(const Rect& a, const Rect& b) {
    if (a.empty() || b.empty()) return false;
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

std::optional<Rect> intersect(const Rect& r, const Rect& within) {
    std::int64_t l = std::max<std::int64_t>(r.x, within.x), t = std::max<std::int64_t>(r.y, within.y);
    std::int64_t rt = std::min(r.right(), within.right()), b = std::min(r.bottom(), within.bottom());
    // Rectangles that merely touch give l == rt and so no result. Past this check both differences
    // are positive and no larger than the input sizes, so the casts fit.
    if (l >= rt || t >= b) return std::nullopt;
    return Rect{std::int32_t(l), std::int32_t(t), std::int32_t(rt - l), std::int32_t(b - t)};
}

std::optional<Rect> clip(const Rect& r, std::int32_t W, std::int32_t H) { return intersect(r, Rect{0, 0, W, H}); }

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::int64_t l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    std::int64_t r = std::max(a.right(), b.right()), bt = std::max(a.bottom(), b.bottom());
    // The span of two far-apart rectangles can exceed 32 bits: from -2000000000 to 2000000000 it
    // is 4000000000, which sat holds at 2147483647.
    return Rect{std::int32_t(l), std::int32_t(t), sat(double(r - l)), sat(double(bt - t))};
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

Rect sprite_area(std::int32_t W, std::int32_t H) {
    double u = unit(W);
    // The extra pixel makes up for flooring the origin. At 1920 wide the area runs from 700.8 to
    // 1190.4; 700 + 490 would stop short of that, 700 + 491 covers it.
    return {sat(std::floor(W * 0.5 - 13.5 * u)), sat(std::floor(H * 0.41 - 9.5 * u)),
            sat(std::ceil(25.5 * u) + 1), sat(std::ceil(H * 0.09 + 16 * u) + 1)};
}

Rect hint_area(std::int32_t W, std::int32_t H) {
    double u = unit(W);
    return {sat(std::floor(W * 0.5 - 20 * u)), sat(std::floor(H - 6 * u)), sat(std::ceil(40 * u) + 1),
            sat(std::ceil(5 * u) + 1)};
}

Rect ripple_area(float cx, float cy, double r) {
    std::int32_t side = sat(std::ceil(2 * r) + 1);
    return {sat(std::floor(cx - r)), sat(std::floor(cy - r)), side, side};
}

double ripple_reach(std::int32_t W, bool corner) { return double(unit(W)) * 17 * (corner ? 3.4 : 1.1); }

std::optional<Rect> clock_rect(std::string_view clk, std::int32_t W, std::int32_t H) {
    if (clk == "off") return std::nullopt;
    double u = unit(W);
    if (clk == "orb") {
        std::int32_t side = sat(std::ceil(47 * u));
        return Rect{sat(std::floor(W * 0.5 - 23.5 * u)), sat(std::floor(H * 0.5 - 23.5 * u)), side, side};
    }
    return Rect{sat(std::floor(W * 0.5 - 34 * u)), sat(std::floor(H * 0.09 - 2 * u)), sat(std::ceil(68 * u)),
                sat(std::ceil(16 * u))};
}

std::uint64_t drift_slot(double T) {
    double s = std::floor(T / 20);
    // Written as a negation so that NaN gives slot 0 too, as does any T below 20.
    if (!(s > 0)) return 0;
    // 1.8e19 lies just under 2^64, so the cast below stays in range.
    if (s >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(s);
}

Drift drift(std::uint64_t slot, std::int32_t W) {
    // The swing is 5 pixels across and 4 down at a width of 600 and grows with the width: up to 16
    // and 13 at 1920.
    float s = float(slot), k = float(W) / 600.0f;
    return {round_sat(std::round(std::sin(2.1f * s) * 5.0f * k)), round_sat(std::round(std::cos(1.7f * s) * 4.0f * k))};
}

}  // namespace scene
