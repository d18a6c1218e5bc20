// Geometry of the drawing library: points, affine transforms and paths (moves, lines, cubic curves,
// closes; ellipses and circles are stored as four cubic curves each).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace draw {

struct Point {
    double x = 0, y = 0;
};

// An integer pixel rectangle (x, y, width, height).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0 (cairo's matrix layout).
struct Transform {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Transform translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // x' = x·cos a − y·sin a, y' = x·sin a + y·cos a (clockwise on a y-down surface)
    static Transform rotate(double radians);

    // This transform followed by `next`.
    Transform then(const Transform& next) const;
    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    // Finite and far enough from singular to draw through; a transform that is not draws nothing.
    bool usable() const;
};

class Path {
public:
    enum class Verb : std::uint8_t { move, line, cubic, close };

    Path& move_to(double x, double y);
    Path& line_to(double x, double y);
    Path& cubic_to(double x1, double y1, double x2, double y2, double x, double y);
    Path& close();
    // A closed sub-path: the ellipse inscribed in the rectangle from (left, top) to (right, bottom).
    Path& ellipse(double left, double top, double right, double bottom);
    Path& circle(double cx, double cy, double r) { return ellipse(cx - r, cy - r, cx + r, cy + r); }

    // The same path with every point moved by `t` (curves stay exact under affine maps).
    Path transformed(const Transform& t) const;

    bool empty() const { return verbs_.empty(); }
    const std::vector<Verb>& verbs() const { return verbs_; }
    // one point per move and line, three per cubic, none per close
    const std::vector<Point>& points() const { return points_; }

    // The pixels the path can touch under `t` (its control points' hull, rounded outwards, plus
    // `pad` pixels on every side), clipped to width × height; nothing when it touches none.
    std::optional<Box> pixel_bounds(const Transform& t, int width, int height, double pad = 1) const;

private:
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
};

}  // namespace draw
