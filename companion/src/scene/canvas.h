// The drawing library on a composition buffer: the buffer itself, seen as a pixmap and drawn in place.
// It is opaque at this point, so its premultiplied and straight values agree; its red, green, blue byte
// order is the reverse of the pixmap's native one, which colour() and paint() account for by swapping
// red and blue.
#pragma once
#include <optional>

#include "companion/src/scene/colour.h"
#include "companion/src/scene/geometry.h"
#include "companion/src/scene/text.h"
#include "lib/draw/paint.h"
#include "lib/draw/path.h"
#include "lib/draw/pixmap.h"

namespace scene {

class Canvas {
public:
    // The buffer `out`, which shows the cover's rectangle from (ox, oy).
    Canvas(Target out, std::int32_t ox, std::int32_t oy);
    // Lets the drawing finish in the buffer.
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The pixmap to draw on (nothing only when the buffer cannot be seen as one); draw through at() to
    // use cover pixels (an integer translation, so a shape covers the same pixels whichever rectangle
    // is being composed).
    draw::Pixmap* pixmap() { return pix_ ? &*pix_ : nullptr; }
    draw::Transform at() const { return draw::Transform::translate(-double(ox_), -double(oy_)); }

    // A colour (0 to 255 scale) with an opacity, as the pixmap must be given it.
    static draw::Rgba colour(Rgb c, float alpha = 1);
    static draw::Paint paint(Rgb c, float alpha = 1) { return draw::Paint::solid(colour(c, alpha)); }

private:
    std::int32_t ox_ = 0, oy_ = 0;
    std::optional<draw::Pixmap> pix_;
};

}  // namespace scene
