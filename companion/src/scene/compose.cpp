// Composition of one rectangle of a cover: background, ripple, clock, sprite and its "z" letters, hint,
// logo, in that order, every element tested against the rectangle first.
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "companion/src/scene/clock.h"
#include "companion/src/scene/scene.h"

namespace scene {

// Pixels are written a 32-bit word at a time, red in the lowest byte.
static_assert(std::endian::native == std::endian::little);

Scene::Scene(config::Config cfg, Pictures pictures, std::int32_t w, std::int32_t h)
    : settings(std::move(cfg)),
      sprite(std::move(pictures.sprite)),
      mask(std::move(pictures.mask)),
      extra(std::move(pictures.extra)),
      W(std::clamp(w, 1, max_cover_side)),
      H(std::clamp(h, 1, max_cover_side)) {
    // Fills the grid, so a render before any other paint_bg has a background. A "solid" one needs
    // no further paint.
    paint_bg(4);
}

void to_bitmap_order(std::span<std::uint8_t> px) {
    // red and blue exchanged and the fourth byte 255, a 32-bit word at a time (little-endian words)
    for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
        std::uint32_t v;
        std::memcpy(&v, px.data() + i, 4);
        // Green stays in place while the outer two trade: bytes 10, 20, 30, 0 become 30, 20, 10,
        // 255.
        v = (v & 0x0000ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16) | 0xff000000u;
        std::memcpy(px.data() + i, &v, 4);
    }
}

std::uint32_t shown_hour(std::uint32_t hour, bool h24) {
    if (h24) return hour;
    std::uint32_t h = hour % 12;
    return h == 0 ? 12 : h;
}

std::string time_text(Clock c, bool h24) {
    std::string m = std::to_string(c.minute);
    if (m.size() < 2) m.insert(0, "0");
    return std::to_string(shown_hour(c.hour, h24)) + ":" + m;
}

bool Scene::bright() const {
    // judged from the colour actually drawn: brightness as the background clamps it, channels as a pixel
    // can hold them
    float f = float(std::clamp<std::uint32_t>(settings.dim, 10, 100)) / 100.0f;
    // A fixed 222.05 stands for the whole theme: bright from dim 61 (135.45), not at 60 (133.23).
    if (settings.bg == "korvelin") return 222.05f * f > 135;
    if (settings.bg == "solid") {
        Rgb c = hex(settings.rgb);
        auto ch = [](float v) { return std::clamp(v, 0.0f, 255.0f); };
        // Luma weights: white is bright from dim 53 (135.15) up.
        return (0.3f * ch(c.r) + 0.59f * ch(c.g) + 0.11f * ch(c.b)) * f > 135;
    }
    return false;
}

int Scene::sprite_frame(double T) {
    // q runs from 0 to 2 and is folded at 1, so the 14 frames play forward, then back, in about
    // 3.7 units of T. q = 1.25 folds to 0.75 and gives frame 10. A negative or NaN T falls to
    // frame 0.
    double q = std::fmod(1.7 * T / std::numbers::pi, 2.0);
    if (!(q >= 0)) q = 0;
    if (q >= 1) q = 2 - q;
    return int(std::round(13 * q));
}

void Scene::draw_ripple(Target out, const Rect& r) const {
    float u = unit(W);
    // e rises fast and then slows: half-way through, it is 0.875. The radius grows with it while
    // the strength s fades to 0 at the end.
    float p = ripple_progress, e = 1 - (1 - p) * (1 - p) * (1 - p);
    bool corner = ripple.kind == RippleKind::corner;
    // A corner ripple grows from about 5.8 to 39.3 units, any other from 4.0 to 12.7.
    float rad = corner ? u * 17 * (2.9f * e + 0.5f) * 0.68f : u * 17 * (0.75f * e + 0.35f) * 0.68f;
    float s = corner ? 1 - e : 0.75f * (1 - e);
    if (!(rad > 0) || !(s > 0)) return;
    // distances in cover pixels, so neighbouring rectangles draw the same ripple
    float cx = ripple.cx, cy = ripple.cy;
    // The loops cover just the overlap of the ripple's bounding square and the rectangle. The
    // 64-bit sums keep r.y + out.h from overflowing.
    std::int64_t j0 = std::max<std::int64_t>(r.y, sat(std::trunc(cy - rad)));
    std::int64_t j1 = std::min<std::int64_t>(std::int64_t(r.y) + out.h, std::int64_t(sat(std::trunc(cy + rad))) + 1);
    std::int64_t i0 = std::max<std::int64_t>(r.x, sat(std::trunc(cx - rad)));
    std::int64_t i1 = std::min<std::int64_t>(std::int64_t(r.x) + out.w, std::int64_t(sat(std::trunc(cx + rad))) + 1);
    for (std::int64_t j = j0; j < j1; ++j) {
        std::uint8_t* row = out.data + (j - r.y) * out.w * 4;
        float dy = float(j) - cy;
        for (std::int64_t i = i0; i < i1; ++i) {
            float ex = float(i) - cx, dd = std::sqrt(ex * ex + dy * dy);
            float a = std::max(0.0f, 1 - dd / rad) * s;
            // A weight of 0.003 moves a channel by less than one level, so fainter pixels are left
            // alone.
            if (a > 0.003f) mix3(row + (i - r.x) * 4, ripple.colour, a);
        }
    }
}

// The strip stacks 14 frames top to bottom, so one frame's height is a 14th of the picture. A
// picture of no width gives height 0, which draw_sprite takes as nothing to draw.
Scene::Size Scene::sprite_size(std::int32_t W, const Picture& strip) {
    float sw = std::round(21 * unit(W));
    if (strip.width == 0) return {sw, 0};
    return {sw, std::round(sw * float(strip.height / 14) / float(strip.width))};
}

// sprite must be set: it is dereferenced at once, and render checks it before the call. Returning
// early for an empty size also leaves out the letters.
void Scene::draw_sprite(Target out, const Rect& r, double T) {
    const Picture& pic = *sprite;
    std::size_t fh = pic.height / 14;
    auto [sw, sh] = sprite_size(W, pic);
    if (fh == 0 || !(sw >= 1) || !(sh >= 1)) return;
    // placed in cover pixels, then moved to the buffer by whole pixels
    Rect place = sprite_rect(T);
    std::int64_t x0 = std::int64_t(place.x) - r.x, y0 = std::int64_t(place.y) - r.y;
    std::size_t f = std::size_t(sprite_frame(T));
    // the sprite never reaches beyond its area, so the area's repaints always hold all of it
    Rect area = sprite_area(W, H);
    std::int64_t ax0 = std::int64_t(area.x) - r.x, ay0 = std::int64_t(area.y) - r.y;
    std::int64_t i0 = std::max<std::int64_t>({0, x0, ax0});
    std::int64_t i1 = std::min<std::int64_t>({std::int64_t(x0) + std::int64_t(sw), out.w, ax0 + area.w});
    std::int64_t j0 = std::max<std::int64_t>({0, y0, ay0});
    std::int64_t j1 = std::min<std::int64_t>({std::int64_t(y0) + std::int64_t(sh), out.h, ay0 + area.h});
    float kx = float(pic.width) / sw, ky = float(fh) / sh;
    const std::uint8_t* px = pic.pixels.data();
    // This branch takes the nearest source pixel, keeping hard pixel edges; the other blends four.
    // Source columns are worked out once, as they are the same for every row.
    if (settings.mid == "cat") {
        std::vector<std::size_t> colx(std::size_t(std::max<std::int64_t>(0, i1 - i0)));
        for (std::int64_t i = i0; i < i1; ++i)
            colx[std::size_t(i - i0)] = std::min<std::size_t>(pic.width - 1, std::size_t((float(i - x0) + 0.5f) * kx));
        for (std::int64_t j = j0; j < j1; ++j) {
            // The cap at fh - 1 keeps the last row within frame f instead of the first row of the
            // next frame.
            std::size_t sy = f * fh + std::min<std::size_t>(fh - 1, std::size_t((float(j - y0) + 0.5f) * ky));
            const std::uint8_t* src = px + sy * pic.width * 4;
            std::uint8_t* row = out.data + j * out.w * 4;
            for (std::int64_t i = i0; i < i1; ++i) {
                const std::uint8_t* s = src + colx[std::size_t(i - i0)] * 4;
                if (s[3] == 0) continue;
                float a = float(s[3]) / 255.0f;
                if (a > 0.003f) mix3(row + i * 4, {float(s[0]), float(s[1]), float(s[2])}, a);
            }
        }
    } else {
        // bilinear, as scene::samp samples, with the row's place taken within its frame: every frame is
        // then sampled at the same fractions, and rows that two frames share draw the same
        struct Tap {
            std::size_t a, b;
            float f;
        };
        auto tap = [](float v, std::size_t n) {
            std::size_t a = std::min(std::size_t(v), n - 1);
            return Tap{a, std::min(a + 1, n - 1), v - std::trunc(v)};
        };
        std::vector<Tap> cols;
        cols.reserve(std::size_t(std::max<std::int64_t>(0, i1 - i0)));
        for (std::int64_t i = i0; i < i1; ++i) cols.push_back(tap(std::max(0.0f, (float(i - x0) + 0.5f) * kx - 0.5f), pic.width));
        for (std::int64_t j = j0; j < j1; ++j) {
            // Held to fh - 1.01 so the row below still belongs to this frame: with fh 32 the limit
            // is 30.99, rows 30 and 31.
            float local = std::min(float(fh) - 1.01f, std::max(0.0f, (float(j - y0) + 0.5f) * ky - 0.5f));
            Tap ty = tap(local, fh);
            const std::uint8_t* top = px + (f * fh + ty.a) * pic.width * 4;
            const std::uint8_t* bottom = px + (f * fh + ty.b) * pic.width * 4;
            std::uint8_t* row = out.data + j * out.w * 4;
            for (std::int64_t i = i0; i < i1; ++i) {
                const Tap& tx = cols[std::size_t(i - i0)];
                float v[4];
                for (std::size_t k = 0; k < 4; ++k) {
                    float t = top[tx.a * 4 + k] * (1 - tx.f) + top[tx.b * 4 + k] * tx.f;
                    float b = bottom[tx.a * 4 + k] * (1 - tx.f) + bottom[tx.b * 4 + k] * tx.f;
                    v[k] = t + ty.f * (b - t);
                }
                float a = v[3] / 255.0f;
                if (a > 0.003f) mix3(row + i * 4, {v[0], v[1], v[2]}, a);
            }
        }
    }

    Rgb tc = text_colour();
    for (const Letter& l : letters(T))
        text(out, r, pixelify, "z", l.size, l.x, l.top, tc, l.alpha, 0);
}

std::array<Scene::Letter, 3> Scene::letters(double T) const {
    // three "z" letters rising from the sleeper, a new one every 1.5 seconds
    Drift d = drift(drift_slot(T), W);
    float u = unit(W), M = 2.4f * u;
    double bx = 0.455f * W + float(d.dx), by = 0.41f * H + float(d.dy);
    std::array<Letter, 3> out;
    int i = 0;
    for (double phase : {T + 4.5, T + 3.0, T + 1.5}) {
        float p = float(std::fmod(phase, 4.5) / 4.5);
        if (!(p >= 0)) p = 0;
        float e = (3 - 2 * p) * p * p;
        // Over a loop a letter grows from M to 1.5 M and moves left by M and up by 7 u. Its
        // opacity climbs to 0.6 at p = 0.2 and then falls to 0; both formulas give 0.8 there, so
        // it doesn't jump.
        out[std::size_t(i++)] = {std::round((0.5f * e + 1) * M), bx - e * M + 0.6f * u, by - e * 7 * u,
                                 0.75f * (p < 0.2f ? 4 * p : 1 - p)};
    }
    return out;
}

Rect Scene::sprite_rect(double T) const {
    if (!sprite) return {};
    Drift d = drift(drift_slot(T), W);
    auto [sw, sh] = sprite_size(W, *sprite);
    // Sits slightly left of centre, with 0.7 of its height above the middle, and uses the same
    // drift slot as the letters, so they move together.
    return {round_sat(W / 2.0f - 0.54f * sw + float(d.dx)), round_sat(0.5f * H - 0.7f * sh + float(d.dy)), sat(sw), sat(sh)};
}

std::vector<std::uint8_t> Scene::render(const Rect& r, double T, Clock clock) {
    // An empty rectangle counts as 1 x 1, so the result holds at least one pixel; lay uses the
    // same rule for its size check.
    std::int32_t bw = std::max(r.w, 1), bh = std::max(r.h, 1);
    Rect box{r.x, r.y, bw, bh};
    std::vector<std::uint8_t> buf(std::size_t(bw) * std::size_t(bh) * 4, 0);
    auto crect = clock_rect();
    bool sprite_mid = has_sprite_mid();
    Rect sarea = sprite_area(W, H), harea = hint_area(W, H);
    bool any = (crect && intersects(*crect, box)) || (sprite_mid && intersects(sarea, box)) ||
               (hint > 0 && intersects(harea, box));
    // Short way for a black background with nothing on it. The ripple isn't tested against the
    // box, so a running one takes the full way.
    if (grid.empty() && ripple.kind == RippleKind::none && !any) {
        lay(buf, box);
        return buf;
    }
    // a black background is the zeroed buffer itself: everything below blends its colours the same over
    // (0, 0, 0, 0) as over (0, 0, 0, 255), and the last pass sets the fourth byte
    if (!grid.empty()) fill(buf, box, float(W), float(H));
    Target out{buf.data(), bw, bh};
    if (ripple.kind != RippleKind::none) draw_ripple(out, box);
    Drift d = drift(drift_slot(T), W);
    if (crect && intersects(*crect, box)) draw_clock(*this, out, box, d, clock);
    if (sprite_mid && sprite && intersects(sarea, box)) draw_sprite(out, box, T);
    if (hint > 0 && intersects(harea, box)) {
        float u = unit(W);
        text(out, box, figtree, "Double-click to wake this screen", std::max(14.0f, 1.3f * u), W / 2.0,
             double(H) - 5 * u, text_colour(), 0.75f * hint, 0);
    }
    // Must follow the drawing, which works red first, and come before lay, which adds the logo's
    // bytes in the order they are stored.
    to_bitmap_order(buf);
    lay(buf, box);
    return buf;
}

void Scene::lay(std::span<std::uint8_t> buf, const Rect& r) const {
    if (!logo || logo->pixels.empty()) return;
    std::int32_t bw = std::max(r.w, 1), bh = std::max(r.h, 1);
    if (buf.size() / 4 / std::size_t(bw) < std::size_t(bh)) broken("lay buffer");
    auto part = intersect(logo->rect(), Rect{r.x, r.y, bw, bh});
    if (!part) return;
    for (std::int32_t y = part->y; y < part->bottom(); ++y) {
        const std::uint8_t* src = logo->pixels.data() + (std::size_t(y - logo->y) * std::size_t(logo->w) + std::size_t(part->x - logo->x)) * 4;
        std::uint8_t* dst = buf.data() + (std::size_t(y - r.y) * std::size_t(bw) + std::size_t(part->x - r.x)) * 4;
        for (std::int32_t x = 0; x < part->w; ++x, src += 4, dst += 4) {
            std::uint32_t v = src[3];
            if (v == 0) continue;
            // The logo's colours count as already multiplied by their opacity, so src is added as
            // it is; the 127 makes the division round to nearest. With dst 200, src 60 and v 128:
            // 25527 / 255 = 100, plus 60 = 160.
            for (int k = 0; k < 3; ++k)
                dst[k] = std::uint8_t(std::min<std::uint32_t>(255, (dst[k] * (255 - v) + 127) / 255 + src[k]));
        }
    }
}

// Lists the parts of the cover holding something drawn over the background, clipped to the cover.
// The clock goes in first and the sprite area next, which the orb test at the end relies on.
std::vector<Rect> Scene::sharp() const {
    std::vector<Rect> out;
    auto keep = [&](const Rect& r) {
        if (auto c = clip(r, W, H)) out.push_back(*c);
    };
    auto crect = clock_rect();
    if (crect) keep(*crect);
    bool sprite_listed = false;
    if (has_sprite_mid()) {
        // keep may drop the area, so the list's growth tells whether it went in.
        std::size_t before = out.size();
        keep(sprite_area(W, H));
        sprite_listed = out.size() > before;
    }
    if (ripple.kind != RippleKind::none)
        keep(ripple_area(ripple.cx, ripple.cy, ripple_reach(W, ripple.kind == RippleKind::corner)));
    if (logo) keep(logo->rect());
    if (hint > 0) keep(hint_area(W, H));
    // the orbit's square usually holds the sprite area; drawing it twice would only cost time
    if (settings.clk == "orb" && sprite_listed && crect && out.size() >= 2) {
        // keep may have dropped the clock as well; matching the front entry shows that out[0] is
        // the clock and out[1] the sprite area.
        auto c = clip(*crect, W, H);
        if (c && out.front() == *c && contains(out[0], out[1])) out.erase(out.begin() + 1);
    }
    return out;
}

}  // namespace scene
