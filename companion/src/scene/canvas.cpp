#include "companion/src/scene/canvas.h"

#include <cstring>
#include <utility>

namespace scene {

Canvas::Canvas(Target out, const Rect& area, std::int32_t ox, std::int32_t oy) : out_(out), ox_(ox), oy_(oy) {
    Rect box{sat(double(area.x) - ox), sat(double(area.y) - oy), area.w, area.h};
    auto b = clip(box, out.w, out.h);
    if (!b) return;
    box_ = *b;
    pix_ = draw::Pixmap::make(box_.w, box_.h);
    if (!pix_) return;
    auto bytes = pix_->bytes();
    for (std::int32_t y = 0; y < box_.h; ++y)
        std::memcpy(bytes.data() + std::size_t(y) * pix_->stride(),
                    out.data + (std::size_t(box_.y + y) * std::size_t(out.w) + std::size_t(box_.x)) * 4,
                    std::size_t(box_.w) * 4);
}

Canvas::~Canvas() {
    if (!pix_) return;
    auto bytes = std::as_const(*pix_).bytes();
    for (std::int32_t y = 0; y < box_.h; ++y)
        std::memcpy(out_.data + (std::size_t(box_.y + y) * std::size_t(out_.w) + std::size_t(box_.x)) * 4,
                    bytes.data() + std::size_t(y) * pix_->stride(), std::size_t(box_.w) * 4);
}

draw::Rgba Canvas::colour(Rgb c, float alpha) {
    auto f = [](float v) { return std::clamp(double(v), 0.0, 255.0) / 255.0; };
    return {f(c.b), f(c.g), f(c.r), std::clamp(double(alpha), 0.0, 1.0)};
}

}  // namespace scene
