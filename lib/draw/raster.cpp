/*
 * Draws paths and pixmaps onto a pixmap through cairo and makes coverage masks from paths. The
 * drawing functions first turn away input that would leave no mark, then take the destination's
 * freshly reset context and work between a save and a restore. Order inside that pair matters:
 * cairo applies the matrix current at the moment a point or source is given, so the matrix is
 * switched between steps. A mask keeps its own alpha surface and the box that places it on the
 * destination.
 */
#include "lib/draw/raster.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace draw {

namespace {

void set_matrix(cairo_t* cr, const Transform& t) {
    cairo_matrix_t m{t.xx, t.yx, t.xy, t.yy, t.x0, t.y0};
    cairo_set_matrix(cr, &m);
}

// `i` is a cursor into the points, moved on by what each verb uses: for move, cubic, line it reads
// point 0, then 1 to 3, then 4. The points go through the matrix set at this time, so set_matrix
// comes first.
void append(cairo_t* cr, const Path& path) {
    auto& pts = path.points();
    std::size_t i = 0;
    for (auto v : path.verbs()) {
        switch (v) {
            case Path::Verb::move: cairo_move_to(cr, pts[i].x, pts[i].y); i += 1; break;
            case Path::Verb::line: cairo_line_to(cr, pts[i].x, pts[i].y); i += 1; break;
            case Path::Verb::cubic:
                cairo_curve_to(cr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
                i += 3;
                break;
            case Path::Verb::close: cairo_close_path(cr); break;
        }
    }
}

// Sets the paint as the source; the current matrix must be the shape's, so that gradient
// coordinates are taken in the path's own units.
void set_source(cairo_t* cr, const Paint& p) {
    if (p.kind == Paint::Kind::solid) {
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
        return;
    }
    if (p.kind == Paint::Kind::pixmap) {
        cairo_surface_flush(p.image->surface());
        cairo_set_source_surface(cr, p.image->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        return;
    }
    cairo_pattern_t* pat = p.kind == Paint::Kind::linear
                               ? cairo_pattern_create_linear(p.from.x, p.from.y, p.to.x, p.to.y)
                               : cairo_pattern_create_radial(p.centre.x, p.centre.y, 0, p.centre.x, p.centre.y, p.radius);
    for (auto& s : p.stops) cairo_pattern_add_color_stop_rgba(pat, s.pos, s.color.r, s.color.g, s.color.b, s.color.a);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pat);
    // The context holds its own reference to the pattern, so this drops only the local one.
    cairo_pattern_destroy(pat);
}

// cairo_clip narrows the clip already in force and clears the path, so two calls leave the
// overlap. The box is in pixels, so the identity matrix must be current.
void clip_to(cairo_t* cr, const Box& b) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
}

}  // namespace

std::optional<Mask> Mask::from_path(int width, int height, const Path& path, const Transform& t) {
    return from_path(Box{0, 0, width, height}, path, t);
}

std::optional<Mask> Mask::from_path(const Box& region, const Path& path, const Transform& t) {
    // The region's far corner stands in for the surface size, then the result is cut to the near
    // corner too. Path bounds {90, 40, 20, 15} and region {100, 50, 20, 10} give {100, 50, 10, 5}.
    auto box = t.usable() ? path.pixel_bounds(t, region.x + region.w, region.y + region.h) : std::nullopt;
    if (box) {
        int x0 = std::max(box->x, region.x), y0 = std::max(box->y, region.y);
        int x1 = std::min(box->x + box->w, region.x + region.w), y1 = std::min(box->y + box->h, region.y + region.h);
        box = x1 > x0 && y1 > y0 ? std::optional(Box{x0, y0, x1 - x0, y1 - y0}) : std::nullopt;
    }
    // An empty mask is a success and blocks all drawing through it, unlike a null mask pointer,
    // which means no masking.
    if (!box) return Mask(nullptr, Box{});
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, box->w, box->h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(s);
    // the mask's surface starts at the box's corner
    set_matrix(cr, t.then(Transform::translate(-box->x, -box->y)));
    append(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    // A cairo context keeps its first error, so one check after the fill covers the steps above;
    // it must come before the context is destroyed.
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    // at() and row() read the surface's memory directly, so the drawing has to be finished there
    // first.
    cairo_surface_flush(s);
    return Mask(s, *box);
}

Mask::Mask(Mask&& o) noexcept : surface_(std::exchange(o.surface_, nullptr)), box_(std::exchange(o.box_, Box{})) {}

Mask& Mask::operator=(Mask&& o) noexcept {
    if (this != &o) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(o.surface_, nullptr);
        box_ = std::exchange(o.box_, Box{});
    }
    return *this;
}

Mask::~Mask() {
    if (surface_) cairo_surface_destroy(surface_);
}

std::uint8_t Mask::at(int x, int y) const {
    if (!surface_ || x < box_.x || y < box_.y || x >= box_.x + box_.w || y >= box_.y + box_.h) return 0;
    auto* data = cairo_image_surface_get_data(surface_);
    // Rows are found by cairo's stride, which can be wider than the box because rows are padded.
    return data[std::size_t(y - box_.y) * cairo_image_surface_get_stride(surface_) + std::size_t(x - box_.x)];
}

std::span<const std::uint8_t> Mask::row(int y) const {
    if (!surface_ || y < box_.y || y >= box_.y + box_.h) return {};
    auto* data = cairo_image_surface_get_data(surface_);
    return {data + std::size_t(y - box_.y) * cairo_image_surface_get_stride(surface_), std::size_t(box_.w)};
}

void fill(Pixmap& dst, const Path& path, const Paint& paint, const Transform& t, const Mask* mask) {
    if (path.empty() || !t.usable()) return;
    if (paint.kind == Paint::Kind::pixmap && (!paint.image || paint.image == &dst)) return;
    if (mask && mask->empty()) return;
    auto box = path.pixel_bounds(t, dst.width(), dst.height());
    if (!box) return;
    cairo_t* cr = dst.context();
    cairo_save(cr);
    if (!mask) {
        set_matrix(cr, t);
        append(cr, path);
        set_source(cr, paint);
        cairo_fill(cr);
    } else {
        // paint the shape into a group no larger than the mask, then take the group through it
        clip_to(cr, mask->box());
        clip_to(cr, *box);
        // Both clips must come before the push, which sizes the group from them.
        cairo_push_group(cr);
        set_matrix(cr, t);
        append(cr, path);
        set_source(cr, paint);
        cairo_fill(cr);
        cairo_pop_group_to_source(cr);
        // The mask's position is in destination pixels, so `t` must not apply. Half coverage by
        // the shape under a mask value of 128 leaves about a quarter.
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, mask->surface(), mask->box().x, mask->box().y);
    }
    cairo_restore(cr);
}

void stroke(Pixmap& dst, const Path& path, const Paint& paint, double width, const Transform& t) {
    // The form !(width > 0) refuses a NaN width as well. There is no pixel_bounds test: it does
    // not count the line width, and a wide line just off the surface can still reach it.
    if (path.empty() || !t.usable() || !(width > 0)) return;
    if (paint.kind == Paint::Kind::pixmap && (!paint.image || paint.image == &dst)) return;
    cairo_t* cr = dst.context();
    cairo_save(cr);
    set_matrix(cr, t);
    append(cr, path);
    // Measured under `t`: width 2 with a scale of 3 comes out 6 pixels wide.
    cairo_set_line_width(cr, width);
    set_source(cr, paint);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void draw_pixmap(Pixmap& dst, const Pixmap& src, int x, int y, const Mask* mask) {
    if (mask && mask->empty()) return;
    cairo_surface_flush(src.surface());
    cairo_t* cr = dst.context();
    cairo_save(cr);
    cairo_set_source_surface(cr, src.surface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (mask) {
        clip_to(cr, mask->box());
        cairo_mask_surface(cr, mask->surface(), mask->box().x, mask->box().y);
    } else {
        cairo_rectangle(cr, x, y, src.width(), src.height());
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void draw_pixmap(Pixmap& dst, const Pixmap& src, const Transform& t, double alpha, const Path* clip, const Box* box) {
    if (!t.usable() || !(alpha > 0) || (box && box->empty())) return;
    cairo_surface_flush(src.surface());
    cairo_t* cr = dst.context();
    cairo_save(cr);
    // the source's own rectangle first, so that the path's clip is only worked out where it lands
    set_matrix(cr, t);
    cairo_rectangle(cr, 0, 0, src.width(), src.height());
    // The rectangle's corners are already transformed, so going back to identity leaves it in
    // place, while the box and clip path that follow are read in destination pixels.
    cairo_identity_matrix(cr);
    cairo_clip(cr);
    if (box) clip_to(cr, *box);
    if (clip) {
        append(cr, *clip);
        cairo_clip(cr);
    }
    // The source takes its placement from the matrix current when it is set, so `t` has to return
    // first.
    set_matrix(cr, t);
    cairo_set_source_surface(cr, src.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
    cairo_restore(cr);
}

}  // namespace draw
