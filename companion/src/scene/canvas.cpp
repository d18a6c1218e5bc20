/*
 * Wraps a composition buffer as a pixmap for drawing in place, and converts scene colours to the
 * pixmap's channel order and 0 to 1 scale.
 */
#include "companion/src/scene/canvas.h"

#include <algorithm>
#include <utility>

namespace scene {

Canvas::Canvas(Target out, std::int32_t ox, std::int32_t oy) : ox_(ox), oy_(oy) {
    // Negative sizes count as 0, so the length can't wrap to a huge value.
    std::span<std::uint8_t> bytes(out.data, std::size_t(std::max(out.w, 0)) * std::size_t(std::max(out.h, 0)) * 4);
    pix_ = draw::Pixmap::wrap(bytes, out.w, out.h);
}

Canvas::~Canvas() {
    if (pix_) (void)std::as_const(*pix_).bytes();  // flushes the surface
}

draw::Rgba Canvas::colour(Rgb c, float alpha) {
    auto f = [](float v) { return std::clamp(double(v), 0.0, 255.0) / 255.0; };
    return {f(c.b), f(c.g), f(c.r), std::clamp(double(alpha), 0.0, 1.0)};
}

}  // namespace scene
