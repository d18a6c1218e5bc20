// Drawing onto pixmaps: anti-aliased fills (non-zero winding) and strokes with source-over blending,
// through an affine transform and optionally a coverage mask; pixmaps drawn onto pixmaps.
#pragma once
#include <optional>
#include <span>

#include "lib/draw/paint.h"
#include "lib/draw/path.h"
#include "lib/draw/pixmap.h"

namespace draw {

// Anti-aliased coverage of a path over a width × height surface. Only the pixels the path can touch
// are stored (`box`); coverage is zero everywhere else.
class Mask {
public:
    // Nothing only when the memory cannot be had; a path that covers no pixel gives an empty mask.
    static std::optional<Mask> from_path(int width, int height, const Path& path, const Transform& t = {});
    // The same, kept only within `region` of the surface (coverage elsewhere counts as zero): for a
    // mask that only a small part of a large surface is drawn through.
    static std::optional<Mask> from_path(const Box& region, const Path& path, const Transform& t = {});

    Mask(Mask&& o) noexcept;
    Mask& operator=(Mask&& o) noexcept;
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    ~Mask();

    bool empty() const { return box_.empty(); }
    const Box& box() const { return box_; }
    // Coverage from 0 to 255 at a pixel of the surface.
    std::uint8_t at(int x, int y) const;
    // Row y's coverage across the box (box().w values from column box().x); empty outside the box.
    std::span<const std::uint8_t> row(int y) const;
    cairo_surface_t* surface() const { return surface_; }

private:
    Mask(cairo_surface_t* s, Box b) : surface_(s), box_(b) {}
    cairo_surface_t* surface_ = nullptr;  // A8, box.w × box.h, or none when empty
    Box box_;
};

// Fills `path` (non-zero winding) with `paint` through `t`; with a mask, each pixel's coverage is
// also multiplied by the mask's.
void fill(Pixmap& dst, const Path& path, const Paint& paint, const Transform& t = {}, const Mask* mask = nullptr);

// Strokes `path` at `width` (in the path's units, before `t`) with butt ends and mitred joins.
void stroke(Pixmap& dst, const Path& path, const Paint& paint, double width, const Transform& t = {});

// Draws `src` with its top-left corner at (x, y), source-over, full opacity, nearest-pixel sampling;
// with a mask, through its coverage.
void draw_pixmap(Pixmap& dst, const Pixmap& src, int x, int y, const Mask* mask = nullptr);
// Draws `src` moved by `t` (bilinear sampling), source-over at constant `alpha`, only inside `clip`
// (anti-aliased, in the destination's coordinates) when one is given, and only within `box`.
void draw_pixmap(Pixmap& dst, const Pixmap& src, const Transform& t, double alpha, const Path* clip = nullptr,
                 const Box* box = nullptr);

}  // namespace draw
