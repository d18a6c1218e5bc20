// Where the parts of a cover's scene lie. Every area is computed here and only here, so the frame tick
// invalidates exactly the pixels the composition draws.
//
// Precision: u = W / 100 is a 32-bit float; every area is then computed in double from that u and the
// cover's size, floor and ceil taken in double, and converted to 32-bit integers with saturation (NaN
// gives 0). On a 1920 x 1080 cover the hint area is 575, 964, 770 x 98 and the sprite area 700, 260,
// 491 x 406.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace scene {

// x, y, width, height in cover pixels.
struct Rect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    std::int64_t right() const { return std::int64_t(x) + w; }
    std::int64_t bottom() const { return std::int64_t(y) + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Float to 32-bit integer, saturating at the integer range; NaN gives 0.
std::int32_t sat(double v);
// Rounds to nearest with halves away from zero, then saturates.
std::int32_t round_sat(double v);

// The scene's unit length: a hundredth of the cover's width.
inline float unit(std::int32_t W) { return float(W) / 100.0f; }

// A.left < B.right and B.left < A.right, likewise vertically (empty rectangles intersect nothing).
bool intersects(const Rect& a, const Rect& b);
// The part of r inside 0..W x 0..H; nothing when that is empty.
std::optional<Rect> clip(const Rect& r, std::int32_t W, std::int32_t H);
// The part of r inside `within`; nothing when that is empty.
std::optional<Rect> intersect(const Rect& r, const Rect& within);
// The smallest rectangle holding both (an empty one counts as absent).
Rect unite(const Rect& a, const Rect& b);
// Whether `inner` lies wholly inside `outer`.
bool contains(const Rect& outer, const Rect& inner);

// The area the sleeping sprite and its rising "z" letters may touch.
Rect sprite_area(std::int32_t W, std::int32_t H);
// The area of the start-up hint line.
Rect hint_area(std::int32_t W, std::int32_t H);
// The square a ripple centred at (cx, cy) with radius r may touch.
Rect ripple_area(float cx, float cy, double r);
// The largest radius a ripple's area allows for (the drawn ripple stays inside it).
double ripple_reach(std::int32_t W, bool corner);
// The rectangle that holds the clock face of style `clk` with any drift: none for "off", a square
// around the centre for "orb", the band near the top for every other value.
std::optional<Rect> clock_rect(std::string_view clk, std::int32_t W, std::int32_t H);

// The 20-second drift of the clock and the sprite, in pixels, for the slot floor(T / 20).
struct Drift {
    std::int32_t dx = 0, dy = 0;
    friend bool operator==(const Drift&, const Drift&) = default;
};
std::uint64_t drift_slot(double T);
Drift drift(std::uint64_t slot, std::int32_t W);

}  // namespace scene
