// The drawing library on a composition buffer: shapes are drawn through a pixmap that stands for one
// box of the buffer, and written back when the canvas ends. The buffer is opaque at this point, so its
// premultiplied and straight values agree; its red, green, blue byte order is the reverse of the
// pixmap's native one, which paint() accounts for by swapping red and blue.
#pragma once
#include <optional>

#include "lib/draw/paint.h"
#include "lib/draw/path.h"
#include "lib/draw/pixmap.h"
#include "companion/src/scene/colour.h"
#include "companion/src/scene/geometry.h"
#include "companion/src/scene/text.h"

namespace scene {

class Canvas {
public:
    // The part of `area` (cover pixels) inside the buffer, which shows the cover's rectangle from
    // (ox, oy); nothing is drawn when that is empty.
    Canvas(Target out, const Rect& area, std::int32_t ox, std::int32_t oy);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The pixmap to draw on, or nothing; draw through at() to use cover pixels (an integer
    // translation, so a shape covers the same pixels whichever rectangle is being composed).
    draw::Pixmap* pixmap() { return pix_ ? &*pix_ : nullptr; }
    draw::Transform at() const {
        return draw::Transform::translate(-(double(ox_) + box_.x), -(double(oy_) + box_.y));
    }

    // A colour (0 to 255 scale) with an opacity, as the pixmap must be given it.
    static draw::Rgba colour(Rgb c, float alpha = 1);
    static draw::Paint paint(Rgb c, float alpha = 1) { return draw::Paint::solid(colour(c, alpha)); }

private:
    Target out_;
    Rect box_;  // buffer pixels
    std::int32_t ox_ = 0, oy_ = 0;
    std::optional<draw::Pixmap> pix_;
};

}  // namespace scene
