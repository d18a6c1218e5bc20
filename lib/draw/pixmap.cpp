/*
 * Owns a cairo image surface and a drawing context made on first use, and converts between
 * straight-alpha bytes and the premultiplied pixels cairo holds. Memory access and cairo drawing
 * take turns: bytes() flushes pending drawing and its writable form sets dirty_, then surface() or
 * context() reports the writes before cairo uses the surface again. Moving a pixmap hands over
 * both handles.
 */
#include "lib/draw/pixmap.h"

#include <cairo.h>

#include <cstring>
#include <utility>

namespace draw {

std::optional<Pixmap> Pixmap::make(int width, int height) {
    if (width < 1 || height < 1 || width > max_side || height > max_side) return std::nullopt;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return std::nullopt;
    // cairo clears a surface it allocates itself
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not a null pointer, and that object is
    // released like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    return Pixmap(s, width, height, std::size_t(stride));
}

std::optional<Pixmap> Pixmap::from_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
    auto p = make(width, height);
    // Dividing the size avoids a product that could overflow: 15 bytes for 2 × 2 pixels give 15 /
    // 4 / 2 = 1 row, fewer than 2.
    if (!p || rgba.size() / 4 / std::size_t(width) < std::size_t(height)) return std::nullopt;
    auto out = p->bytes();
    for (int y = 0; y < height; ++y) {
        auto* src = rgba.data() + std::size_t(y) * width * 4;
        auto* row = reinterpret_cast<std::uint32_t*>(out.data() + y * p->stride());
        for (int x = 0; x < width; ++x, src += 4) {
            std::uint32_t a = src[3];
            // Adding 127 rounds to the nearest: 200 at alpha 128 is 25727 / 255, stored as 100.
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | mul(src[0]) << 16 | mul(src[1]) << 8 | mul(src[2]);
        }
    }
    return p;
}

std::optional<Pixmap> Pixmap::wrap(std::span<std::uint8_t> bytes, int width, int height) {
    if (width < 1 || height < 1 || width > max_side || height > max_side) return std::nullopt;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride != width * 4 || bytes.size() / std::size_t(stride) < std::size_t(height)) return std::nullopt;
    cairo_surface_t* s = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    return Pixmap(s, width, height, std::size_t(stride));
}

Pixmap::Pixmap(Pixmap&& o) noexcept
    : surface_(std::exchange(o.surface_, nullptr)), cr_(std::exchange(o.cr_, nullptr)), w_(o.w_), h_(o.h_),
      stride_(o.stride_), dirty_(o.dirty_) {}

Pixmap& Pixmap::operator=(Pixmap&& o) noexcept {
    if (this != &o) {
        // The old handles go first; the exchanges below then leave `o` with nulls, which its
        // destructor skips.
        release();
        surface_ = std::exchange(o.surface_, nullptr);
        cr_ = std::exchange(o.cr_, nullptr);
        w_ = o.w_;
        h_ = o.h_;
        stride_ = o.stride_;
        dirty_ = o.dirty_;
    }
    return *this;
}

Pixmap::~Pixmap() { release(); }

void Pixmap::release() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
}

void Pixmap::clear() {
    auto b = bytes();
    std::memset(b.data(), 0, b.size());
}

std::span<const std::uint8_t> Pixmap::bytes() const {
    cairo_surface_flush(surface_);
    return {cairo_image_surface_get_data(surface_), stride_ * std::size_t(h_)};
}

std::span<std::uint8_t> Pixmap::bytes() {
    cairo_surface_flush(surface_);
    // Set when the span is handed out, not on the write itself. Once surface() has cleared it, ask
    // for the bytes again before writing more, or cairo is not told.
    dirty_ = true;
    return {cairo_image_surface_get_data(surface_), stride_ * std::size_t(h_)};
}

Premul Pixmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
    std::uint32_t v;
    std::memcpy(&v, bytes().data() + std::size_t(y) * stride_ + std::size_t(x) * 4, 4);
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), std::uint8_t(v >> 24)};
}

std::vector<std::uint8_t> Pixmap::to_rgba() const {
    std::vector<std::uint8_t> out(std::size_t(w_) * h_ * 4);
    auto in = bytes();
    auto* o = out.data();
    for (int y = 0; y < h_; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(in.data() + y * stride_);
        for (int x = 0; x < w_; ++x, o += 4) {
            std::uint32_t v = row[x], a = v >> 24;
            // Undoes the premultiplying: a stored 100 at alpha 128 gives 25564 / 128 = 199, so the
            // 200 that from_rgba stored as 100 comes back one lower. Alpha 0 would divide by zero,
            // and a channel greater than its alpha would pass 255 without the cap.
            auto un = [a](std::uint32_t c) { return a ? std::uint8_t(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)) : 0; };
            o[0] = un(v >> 16 & 255);
            o[1] = un(v >> 8 & 255);
            o[2] = un(v & 255);
            o[3] = std::uint8_t(a);
        }
    }
    return out;
}

cairo_surface_t* Pixmap::surface() const {
    if (dirty_) {
        cairo_surface_mark_dirty(surface_);
        dirty_ = false;
    }
    return surface_;
}

cairo_t* Pixmap::context() {
    // Called for its effect: writes made through bytes() must be announced before the context
    // draws.
    surface();
    // a context that met an error stays unusable: start a new one
    if (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    if (!cr_) cr_ = cairo_create(surface_);
    // The context is kept between calls, so what the last user left is reset here. The source and
    // line width are not; callers set what they need.
    cairo_new_path(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    return cr_;
}

}  // namespace draw
