// What a fill or stroke is painted with: one colour, or a linear or radial gradient whose colour stops
// keep their end colours beyond the ends (pad). Gradient geometry is in the path's own coordinates and
// moves with the shape's transform.
#pragma once
#include <vector>

#include "lib/draw/path.h"
#include "lib/draw/pixmap.h"

namespace draw {

// A straight-alpha colour, channels from 0 to 1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

struct Stop {
    double pos = 0;  // 0 to 1
    Rgba color;
};

struct Paint {
    enum class Kind { solid, linear, radial, pixmap };
    Kind kind = Kind::solid;
    Rgba color;                // solid
    Point from, to;            // linear: the line along which the stops run
    Point centre;              // radial: stop 0 at the centre, stop 1 at `radius`
    double radius = 0;
    std::vector<Stop> stops;   // gradients, in rising position
    const Pixmap* image = nullptr;  // pixmap: its pixels at the path's coordinates (nothing outside it);
                                    // the pixmap must outlive the drawing call

    static Paint solid(Color c) { return {Kind::solid, {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}, {}, {}, {}, 0, {}, {}}; }
    static Paint solid(Rgba c) { return {Kind::solid, c, {}, {}, {}, 0, {}, {}}; }
    static Paint linear(Point from, Point to, std::vector<Stop> stops) {
        return {Kind::linear, {}, from, to, {}, 0, std::move(stops), {}};
    }
    static Paint radial(Point centre, double radius, std::vector<Stop> stops) {
        return {Kind::radial, {}, {}, {}, centre, radius, std::move(stops), {}};
    }
    static Paint pixmap(const Pixmap& p) { return {Kind::pixmap, {}, {}, {}, {}, 0, {}, &p}; }
};

}  // namespace draw
