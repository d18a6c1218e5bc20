/*
 * Builds shapes as two lists, drawing verbs and the points they use up, and works out affine
 * transforms and pixel extents for them. The building calls append to both lists and return the
 * path, so they chain; a reader must walk the verbs in order to know which points belong to which.
 * Transforms touch only the points.
 */
#include "lib/draw/path.h"

#include <algorithm>
#include <cmath>

namespace draw {

Transform Transform::rotate(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// Each column of this matrix goes through `n`; only the offset also picks up n's own. Order
// matters: scale(2, 2).then(translate(5, 0)) takes x = 1 to 7, the reverse order to 12.
Transform Transform::then(const Transform& n) const {
    return {n.xx * xx + n.xy * yx, n.yx * xx + n.yy * yx, n.xx * xy + n.xy * yy,
            n.yx * xy + n.yy * yy, n.xx * x0 + n.xy * y0 + n.x0, n.yx * x0 + n.yy * y0 + n.y0};
}

bool Transform::usable() const {
    for (double v : {xx, yx, xy, yy, x0, y0})
        if (!std::isfinite(v)) return false;
    // below this the shape is far smaller than a pixel, and inverting the matrix would overflow
    return std::abs(xx * yy - yx * xy) > 1e-12;
}

Path& Path::move_to(double x, double y) {
    verbs_.push_back(Verb::move);
    points_.push_back({x, y});
    return *this;
}

Path& Path::line_to(double x, double y) {
    if (verbs_.empty()) return move_to(x, y);
    verbs_.push_back(Verb::line);
    points_.push_back({x, y});
    return *this;
}

Path& Path::cubic_to(double x1, double y1, double x2, double y2, double x, double y) {
    // A curve needs a current point, so on an empty path it starts at its own first control point.
    if (verbs_.empty()) move_to(x1, y1);
    verbs_.push_back(Verb::cubic);
    points_.insert(points_.end(), {{x1, y1}, {x2, y2}, {x, y}});
    return *this;
}

Path& Path::close() {
    if (!verbs_.empty() && verbs_.back() != Verb::close) verbs_.push_back(Verb::close);
    return *this;
}

Path& Path::ellipse(double left, double top, double right, double bottom) {
    // four quarter arcs, each a cubic with the usual 0.5523 handle length
    constexpr double k = 0.5522847498307936;
    double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
    double ox = rx * k, oy = ry * k;
    move_to(cx + rx, cy);
    cubic_to(cx + rx, cy + oy, cx + ox, cy + ry, cx, cy + ry);
    cubic_to(cx - ox, cy + ry, cx - rx, cy + oy, cx - rx, cy);
    cubic_to(cx - rx, cy - oy, cx - ox, cy - ry, cx, cy - ry);
    cubic_to(cx + ox, cy - ry, cx + rx, cy - oy, cx + rx, cy);
    return close();
}

Path Path::transformed(const Transform& t) const {
    Path out = *this;
    for (auto& p : out.points_) p = t.apply(p);
    return out;
}

std::optional<Box> Path::pixel_bounds(const Transform& t, int width, int height, double pad) const {
    if (points_.empty()) return std::nullopt;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // A cubic stays inside the hull of its control points, so their extremes bound the curve
    // without solving for it.
    for (auto p : points_) {
        auto q = t.apply(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
    // Clamped while still double, since a huge coordinate would not fit an int. With pad 1, x from
    // 2.3 to 5.1 gives l = 1 and r = 7, six columns.
    double l = std::max(0.0, std::floor(x0 - pad)), tp = std::max(0.0, std::floor(y0 - pad));
    double r = std::min(double(width), std::ceil(x1 + pad)), b = std::min(double(height), std::ceil(y1 + pad));
    if (r <= l || b <= tp) return std::nullopt;
    return Box{int(l), int(tp), int(r - l), int(b - tp)};
}

}  // namespace draw
