/*
 * Turns a time into numbers and the numbers into pixels, for the opening and for the hand-over
 * after it. The opening runs through draw_frame, which clears the surface and repaints it from
 * particle, sun and ring, so its frames do not depend on each other. The hand-over runs through
 * Morph: make renders the paint once, then draw takes an outline from morph_outline and updates
 * the surface by difference. Its rows_ and sun_box_ describe what the last frame left there, so
 * successive frames must go to the same surface with nothing else drawn in between. blit finally
 * copies a pixmap into a window's bitmap.
 */
#include "app/src/opening/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "lib/draw/gradient.h"
#include "lib/draw/raster.h"

namespace opening {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// An alpha rounded to 8 bits, as the paint stores it.
double alpha8(double v) { return std::clamp(std::round(v * 255.0), 0.0, 255.0) / 255.0; }

// Takes colour channels as 0 to 255 and alpha as 0 to 1. Only alpha is rounded: 0.75 becomes
// 191/255, about 0.749.
draw::Rgba rgb(int r, int g, int b, double a) { return {r / 255.0, g / 255.0, b / 255.0, alpha8(a)}; }

}  // namespace

// Indexed by Particle::colour, 0 to 5. draw_frame replaces the alpha of 255 with the particle's
// own.
const std::array<draw::Color, 6> palette = {{
    {255, 194, 124, 255},
    {242, 133, 58, 255},
    {255, 143, 163, 255},
    {255, 226, 186, 255},
    {217, 96, 31, 255},
    {255, 170, 120, 255},
}};

// At 144 DPI u is 81, side is ceil(502.2) = 503 and hs is 251.5. A DPI below 96, zero included,
// counts as 96.
Geometry geometry(unsigned dpi, const os::Rect& work) {
    if (dpi < 97) dpi = 96;
    Geometry g;
    g.u = float(dpi) / 96.0f * 54.0f;
    g.side = int(std::ceil(6.2f * g.u));
    g.hs = float(g.side) * 0.5f;
    // The sum is taken in 64 bits because two 32-bit edges can overflow when added.
    g.cx = std::int32_t((std::int64_t(work.left) + work.right) / 2);  // truncates towards zero
    g.cy = std::int32_t((std::int64_t(work.top) + work.bottom) / 2);
    // An odd side makes hs end in .5, and lround takes halves away from zero: centre 960 with hs
    // 167.5 gives 792.5, so 793.
    g.x = std::int32_t(std::lround(float(g.cx) - g.hs));
    g.y = std::int32_t(std::lround(float(g.cy) - g.hs));
    return g;
}

// Only the low 16 bits of the mixed value are used, and dividing by 65535 lets both 0 and 1 occur.
// The result depends on x alone, so a particle gets the same numbers in each frame.
float rnd(std::uint32_t x) {
    std::uint32_t h = x ^ 0x85EBCA6Bu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return float((h ^ (h >> 12)) & 0xFFFFu) / 65535.0f;
}

// One multiplier per field, in the order dur, ang, dist, size, rot, makes the five numbers differ.
// For i = 0 the products are all 0, so that particle has the same number in each field.
Randoms randoms(int i) {
    auto u = std::uint32_t(i);
    return {rnd(u * 0x5384540Fu), rnd(u * 0x9E3779B9u), rnd(u * 0xDAA66D2Bu), rnd(u * 0x1715609Du),
            rnd(u * 0xCC623AF3u)};
}

// Both halves give 0.5 at p = 0.5, so the curve has no jump. At p = 0.8, q is 0.4 and the result 1
// − 0.5 × 0.064 = 0.968.
float ease(float p) {
    if (p < 0.5f) return 4 * p * p * p;
    float q = 2 - 2 * p;
    return 1 - 0.5f * q * q * q;
}

// Does not clamp, so z must already lie in 0 to 1; morph_shape passes it through clamp01 first.
float smoothstep(float z) { return z * z * (3 - 2 * z); }

Particle particle(int i, float t, const Geometry& g) {
    Particle out;
    auto r = randoms(i);
    // Later particles take longer: the first ends between 0.5 and 0.62 s, the last (i = 21)
    // between about 1.21 and 1.33 s.
    float p = std::min(t / (0.5f + 0.034f * float(i) + 0.12f * r.dur), 1.0f);
    out.shape = i % 4;
    // Stepping by 5 modulo 6 walks the palette backwards (1, 0, 5, 4, 3, 2), so a pair of shape
    // and colour repeats only after 12 particles.
    out.colour = (5 * i + 1) % 6;
    if (p >= 1) return out;
    out.visible = true;
    float e = ease(p);
    float a_size = std::min(t / 0.18f, 1.0f), a_alpha = std::min(t / 0.12f, 1.0f);
    // Fades in over the first 0.12 s and out over the last fifth of the eased path: e = 0.9 leaves
    // about half, near 127.
    out.alpha = std::uint8_t(clamp01((1 - 5 * std::max(0.0f, e - 0.8f)) * a_alpha) * 255);
    // The particles start from evenly spread angles, shifted by up to 0.5 radians. The 2.4 radian
    // term shrinks to 0 as e reaches 1, which bends the straight way in into a spiral.
    float theta = (1 - e) * 2.4f + 0.5f * r.ang + 2 * pi * float(i) / float(particle_count);
    // The distance from the centre falls from between 1.9u and 2.7u at the start to 0.2u at the
    // end.
    float d = e * 0.2f * g.u + (1.9f + 0.8f * r.dist) * g.u * (1 - e);
    out.x = g.hs + d * std::cos(theta);
    out.y = g.hs + 0.92f * d * std::sin(theta);
    out.spin = (r.rot - 0.5f) * (1 - e) * 540;
    out.scale = (1 - e * e * e) * (0.13f + 0.09f * r.size) * g.u * a_size;
    return out;
}

// The radius grows from 0 past its goal and settles back: the cubic is 0 at v = −1, peaks near
// 1.12 at about t = 0.9 and is 1 at v = 0. Alpha is already full at q = 0.2, which is t = 0.59.
Sun sun(float t, float u) {
    float q = clamp01((t - 0.42f) / 0.85f);
    float k = 0;
    if (q > 0) {
        float v = q - 1;
        k = 1 + 2.9f * v * v * v + 1.9f * v * v;
    }
    // The breathing starts where the sine is 0, so the radius does not jump at 1.3 s; after that
    // it swings by 1.8 % either way.
    float b = t > 1.3f ? 1 + 0.018f * std::sin((t - 1.3f) * 3.2f) : 1.0f;
    return {b * k * u, std::min(5 * q, 1.0f)};
}

Ring ring(float t, float u) {
    float a = (t - 1.18f) * 2;
    // Visible from 1.18 s up to, but not including, 1.68 s. The negated form also turns away a NaN
    // time.
    if (!(a >= 0 && a < 1)) return {};
    return {true, (1.05f + 0.7f * a) * u, (1 - a) * 0.06f * u, std::uint8_t((1 - a) * 150)};
}

const std::array<draw::Path, 4>& shapes() {
    // never destroyed: the detached animation thread may still draw while the process exits
    static const auto& all = *new std::array<draw::Path, 4>([] {
        std::array<draw::Path, 4> s;
        s[0].move_to(0, 0.9).cubic_to(-1.25, 0.05, -0.62, -0.95, 0, -0.32).cubic_to(0.62, -0.95, 1.25, 0.05, 0, 0.9).close();
        for (int k = 0; k < 10; ++k) {
            // Ten corners 36° apart, alternating between radius 1 and 0.46, make five points. The
            // first corner is at −90°, that is (0, −1).
            double a = k * std::numbers::pi / 5 - std::numbers::pi / 2, r = k % 2 ? 0.46 : 1.0;
            if (k == 0)
                s[1].move_to(r * std::cos(a), r * std::sin(a));
            else
                s[1].line_to(r * std::cos(a), r * std::sin(a));
        }
        s[1].close();
        s[2].ellipse(-0.55, -0.05, 0.55, 0.85);
        s[2].circle(-0.62, -0.25, 0.21).circle(-0.22, -0.62, 0.21).circle(0.22, -0.62, 0.21).circle(0.62, -0.25, 0.21);
        s[3].circle(0, 0, 0.55);
        return s;
    }());
    return all;
}

void draw_sun(draw::Pixmap& surface, float cx, float cy, float r, float a) {
    // Written as a negation so that a NaN radius is refused too.
    if (!(r >= 0.5f)) return;
    double k = r / 28.0;
    // The emblem is laid out around (32, 32) with a sphere of radius 28. This maps that centre to
    // (cx, cy) and the 28 to r, so r = 56 doubles each length.
    auto t = draw::Transform::scale(k, k).then(draw::Transform::translate(cx - 32 * k, cy - 32 * k));

    draw::Path sphere;
    sphere.circle(32, 32, 28);
    draw::fill(surface, sphere,
               draw::Paint::radial({24.16, 18.56}, 47.6,
                                   {{0, rgb(255, 243, 220, a)},
                                    {0.36, rgb(255, 194, 124, a)},
                                    {0.74, rgb(242, 133, 58, a)},
                                    {1, rgb(217, 96, 31, a)}}),
               t);

    // The wave's path reaches beyond the sphere, so the sphere's mask has to cut it. Without a
    // mask the wave is left out and the shine is still drawn.
    if (auto clip = draw::Mask::from_path(surface.width(), surface.height(), sphere, t)) {
        draw::Path wave;
        wave.move_to(0, 43).cubic_to(13, 34, 24, 35, 34, 40).cubic_to(44, 45, 54, 45, 64, 37).line_to(64, 67).line_to(0, 67).close();
        draw::fill(surface, wave,
                   draw::Paint::linear({0, 37}, {0, 67}, {{0, rgb(255, 250, 241, 0.96 * a)}, {1, rgb(255, 231, 200, 0.82 * a)}}),
                   t, &*clip);
    }

    // the shine: an ellipse turned about (27, 14) by x' = x·cos 16° + y·sin 16°, y' = −x·sin 16° + y·cos 16°
    double c = std::cos(16 * std::numbers::pi / 180), s = std::sin(16 * std::numbers::pi / 180);
    auto turn = draw::Transform::translate(-27, -14).then(draw::Transform{c, -s, s, c, 0, 0}).then(draw::Transform::translate(27, 14));
    draw::Path shine = draw::Path().ellipse(13, 7, 41, 22).transformed(turn);
    draw::fill(surface, shine, draw::Paint::linear({0, 7}, {0, 22}, {{0, rgb(255, 255, 255, 0.75 * a)}, {1, rgb(255, 255, 255, 0)}}), t);
}

void draw_frame(draw::Pixmap& surface, float t, const Geometry& g) {
    surface.clear();
    auto& paths = shapes();
    // The order sets what covers what: later particles lie over earlier ones, the sun over the
    // particles converging on it, and the ring on top.
    for (int i = 0; i < particle_count; ++i) {
        auto p = particle(i, t, g);
        if (!p.visible) continue;
        auto c = palette[std::size_t(p.colour)];
        c.a = p.alpha;
        // Scale and turn come before the move because both act about the origin; after it they
        // would swing the particle away from its place.
        auto tf = draw::Transform::scale(p.scale, p.scale)
                      .then(draw::Transform::rotate(p.spin * std::numbers::pi / 180))
                      .then(draw::Transform::translate(p.x, p.y));
        draw::fill(surface, paths[std::size_t(p.shape)], draw::Paint::solid(c), tf);
    }
    auto s = sun(t, g.u);
    draw_sun(surface, g.hs, g.hs, s.radius, s.alpha);
    if (auto r = ring(t, g.u); r.visible) {
        draw::Path circle;
        circle.circle(g.hs, g.hs, r.radius);
        draw::stroke(surface, circle, draw::Paint::solid(draw::Color{255, 214, 160, r.alpha}), r.width);
    }
}

std::optional<Overlay> overlay(float x, float y, float w, float h) {
    // The comparisons on w and h are negated so that NaN fails them as well.
    if (!std::isfinite(x) || !std::isfinite(y) || !(w >= 0) || !(h >= 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    Overlay o;
    // A rectangle of 1000 × 600 at (100, 50) gets a margin of 70, hence an overlay of 1140 × 740
    // at (30, −20).
    o.m = std::ceil(0.07f * std::max(w, h));
    float ow = std::ceil(w + 2 * o.m), oh = std::ceil(h + 2 * o.m);
    float ox = std::round(x - o.m), oy = std::round(y - o.m);
    // the pixmap's and the bitmap's limits, and a position the window can take
    if (ow < 1 || oh < 1 || ow > float(draw::Pixmap::max_side) || oh > float(draw::Pixmap::max_side)) return std::nullopt;
    // The limits are checked while the values are still floats, since converting one that does not
    // fit an integer is undefined. A rectangle of zero width and height fails the check above with
    // ow = 0.
    if (std::abs(ox) > 1e9f || std::abs(oy) > 1e9f) return std::nullopt;
    o.w = int(ow);
    o.h = int(oh);
    o.x = std::int32_t(ox);
    o.y = std::int32_t(oy);
    return o;
}

// Each quantity runs on its own part of the progress. The width is done at a = 0.92 while the
// height only starts at 0.07, so the shape widens first. Both overshoot their change, by about 4 %
// and 6 %, before settling on the target.
MorphShape morph_shape(float a, const Circle& start, const Target& target) {
    MorphShape s;
    float c = ease(std::min(a, 1.0f));
    s.x = start.x + (target.x + target.w / 2 - start.x) * c;
    s.y = start.y + (target.y + target.h / 2 - start.y) * c;
    float v = clamp01(a / 0.92f) - 1;
    s.rx = start.r + (target.w / 2 - start.r) * (1 + 2.1f * v * v * v + 1.1f * v * v);
    float q = clamp01((a - 0.07f) / 0.93f) - 1;
    s.ry = start.r + (target.h / 2 - start.r) * (1 + 2.3f * q * q * q + 1.3f * q * q);
    // The exponent goes from 2, an ellipse, to 60, nearly a rectangle. At a = 0.6 the smoothstep
    // gives 0.5, its power about 0.33, and n is about 21.
    s.n = 58 * std::pow(smoothstep(clamp01((a - 0.2f) / 0.8f)), 1.6f) + 2;
    // Builds up until a = 0.12, holds until 0.2 and is gone from 0.68 on, so the final edges are
    // straight.
    s.wobble = smoothstep(clamp01(a / 0.12f)) * (1 - smoothstep(clamp01((a - 0.2f) / 0.48f)));
    s.sun = 1 - smoothstep(clamp01(a / 0.38f));
    return s;
}

draw::Path morph_outline(float a, float e, const Circle& start, const Target& target) {
    auto s = morph_shape(a, start, target);
    double f = 2.0 / s.n;
    // The power is taken of the absolute value and the sign put back, because a negative base with
    // a fractional exponent gives NaN. With n = 60 the exponent is 1/30, and at 45° the point
    // already sits at about 0.99 of the half size.
    auto lobe = [f](double c) { return std::copysign(std::pow(std::abs(c), f), c); };
    draw::Path p;
    for (int k = 0; k < 260; ++k) {
        double th = 2 * std::numbers::pi * k / 260;
        // Whole multiples of th make the wave meet itself after a full turn; the terms in e make
        // it travel along the outline.
        double r = 1 + (0.014 * std::sin(5 * th - 9.0 * e) + 0.03 * std::sin(3 * th + 6.0 * e)) * s.wobble;
        double x = s.x + r * s.rx * lobe(std::cos(th)), y = s.y + r * s.ry * lobe(std::sin(th));
        if (k == 0)
            p.move_to(x, y);
        else
            p.line_to(x, y);
    }
    return p.close();
}

std::vector<draw::Stop> morph_stops() {
    std::vector<draw::Stop> stops;
    for (int j = 0; j <= 12; ++j) {
        // E runs from 0 to 1.2, the distance from the centre in target heights, matching the
        // radius make passes. At the centre f1 is 1 and g1 is 0.55, which gives about (0.98, 0.62,
        // 0.31).
        double E = 0.1 * j, f1 = std::exp(-E * E / 0.3844), g1 = 0.55 * std::exp(-E * E / 0.09);
        auto mix = [](double from, double to, double by) { return from + (to - from) * by; };
        double r = mix(1, 1, f1), g = mix(0.905, 0.74, f1), b = mix(0.775, 0.45, f1);
        stops.push_back({j / 12.0, {mix(r, 0.97, g1), mix(g, 0.53, g1), mix(b, 0.2, g1), 1}});
    }
    return stops;
}

std::optional<Morph> Morph::make(int width, int height, const Target& target, std::optional<draw::Box> clip,
                                 float sun_radius) {
    auto paint = draw::Pixmap::make(width, height);
    if (!paint) return std::nullopt;
    draw::Box c{0, 0, width, height};
    if (clip) {
        // Cuts the clip to the surface. x0 and y0 are the lower bounds of the far edges, so the
        // size cannot go negative: x = −30 with width 800 becomes columns 0 to 770.
        int x0 = std::clamp(clip->x, 0, width), y0 = std::clamp(clip->y, 0, height);
        int x1 = std::clamp(clip->x + std::max(clip->w, 0), x0, width), y1 = std::clamp(clip->y + std::max(clip->h, 0), y0, height);
        c = {x0, y0, x1 - x0, y1 - y0};
    }
    draw::paint_radial(*paint, {target.x + target.w / 2, target.y + target.h / 2}, 1.2 * target.h, morph_stops());
    try {
        Morph m(std::move(*paint), target, c);
        if (sun_radius > 0) {
            // the sun has faded away by progress 0.38, where it is 1 + 4 × 0.38 times the start radius
            m.sun_r_ = (1 + 4 * 0.38f) * sun_radius;
            // The emblem's box is 32/28 of the radius to each side, plus 2 pixels. A sun_radius of
            // 54 gives sun_r_ of about 136 and a side of 316. If this pixmap cannot be had, draw
            // falls back to painting the sun per frame.
            int side = int(std::ceil(2 * (m.sun_r_ / 28.0 * 32 + 2)));
            m.sun_ = draw::Pixmap::make(side, side);
            if (m.sun_) draw_sun(*m.sun_, float(side) / 2, float(side) / 2, m.sun_r_, 1);
        }
        return m;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

namespace {

// Coverage of 255 over the whole run, eight bytes at a time.
bool all_full(const std::uint8_t* m, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, m + i, 8);
        if (v != ~std::uint64_t(0)) return false;
    }
    for (; i < n; ++i)
        if (m[i] != 255) return false;
    return true;
}

// The paint's pixels at partial coverage over transparent ones: each premultiplied channel scaled.
void cover(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int from, int to) {
    for (int x = from; x < to; ++x) {
        std::uint32_t c = m[x], v = s[x];
        if (c == 255) {
            d[x] = v;
            continue;
        }
        auto ch = [&](int shift) { return (((v >> shift) & 0xff) * c + 127) / 255 << shift; };
        d[x] = ch(0) | ch(8) | ch(16) | ch(24);
    }
}

}  // namespace

// Works in a fixed order: put the paint back under the old sun, bring each row to the new outline,
// then draw the new sun. The row step leaves pixels it believes hold paint untouched, so the first
// step has to come before it.
void Morph::draw(draw::Pixmap& surface, float a, float e, const Circle& start) {
    if (surface.width() != paint_.width() || surface.height() != paint_.height() || clip_.empty()) return;
    auto outline = morph_outline(a, e, start, target_);
    auto mask = draw::Mask::from_path(clip_, outline);
    // Leaving here changes neither the surface nor rows_, so the two still agree for the next
    // frame.
    if (!mask) return;
    const draw::Box mb = mask->box();
    auto dst = surface.bytes();
    auto src = paint_.bytes();
    // where the previous frame's sun lay over the runs that hold the paint, the paint comes back
    for (int y = sun_box_.y; y < sun_box_.y + sun_box_.h; ++y) {
        auto& r = rows_[std::size_t(y)];
        int from = std::max(sun_box_.x, r.f0), to = std::min(sun_box_.x + sun_box_.w, r.f1);
        if (to > from)
            std::memcpy(dst.data() + std::size_t(y) * surface.stride() + std::size_t(from) * 4,
                        src.data() + std::size_t(y) * paint_.stride() + std::size_t(from) * 4, std::size_t(to - from) * 4);
    }
    sun_box_ = {};
    for (int y = clip_.y; y < clip_.y + clip_.h; ++y) {
        Row& r = rows_[std::size_t(y)];
        auto* d = reinterpret_cast<std::uint32_t*>(dst.data() + std::size_t(y) * surface.stride());
        auto* s = reinterpret_cast<const std::uint32_t*>(src.data() + std::size_t(y) * paint_.stride());
        auto cov = mask->row(y);
        // the new outline's columns [n0, n1) and its fully covered run [i0, i1), in surface columns
        int n0 = 0, n1 = 0, i0 = 0, i1 = 0;
        if (!cov.empty()) {
            int w = int(cov.size()), lo = 0, hi = w;
            while (lo < hi && cov[std::size_t(lo)] == 0) ++lo;
            while (hi > lo && cov[std::size_t(hi - 1)] == 0) --hi;
            int f0 = lo, f1 = hi;
            while (f0 < f1 && cov[std::size_t(f0)] != 255) ++f0;
            while (f1 > f0 && cov[std::size_t(f1 - 1)] != 255) --f1;
            // With a gap in the run, or no full pixel, the full run becomes empty at hi, and the
            // first cover call below handles the whole span.
            if (f0 == f1 || !all_full(cov.data() + f0, std::size_t(f1 - f0))) f0 = f1 = hi;  // covered one by one
            n0 = mb.x + lo, n1 = mb.x + hi, i0 = mb.x + f0, i1 = mb.x + f1;
        }
        if (n0 == n1 && r.x0 == r.x1) continue;
        // what the previous frame drew outside the new outline goes
        auto clear = [&](int from, int to) {
            if (to > from) std::memset(d + from, 0, std::size_t(to - from) * 4);
        };
        if (n0 == n1) {
            clear(r.x0, r.x1);
        } else {
            clear(r.x0, std::min(r.x1, n0));
            clear(std::max(r.x0, n1), r.x1);
        }
        if (n0 < n1) {
            const std::uint8_t* m = cov.data() - mb.x;  // indexed by surface column
            cover(d, s, m, n0, i0);
            cover(d, s, m, i1, n1);
            // the full run, but for the part that holds the paint from the previous frame
            auto copy = [&](int from, int to) {
                if (to > from) std::memcpy(d + from, s + from, std::size_t(to - from) * 4);
            };
            // If the old run was [100, 200) and the new one is [90, 210), only 10 pixels on each
            // side are copied. A shrinking run copies nothing, as copy ignores reversed ranges.
            if (r.f0 < r.f1 && r.f0 < i1 && r.f1 > i0) {
                copy(i0, r.f0);
                copy(r.f1, i1);
            } else {
                copy(i0, i1);
            }
        }
        // Recorded last, since the steps above compare against the previous frame's values.
        r = {n0, n1, i0, i1};
    }

    auto shape = morph_shape(a, start, target_);
    float rs = (1 + 4 * a) * start.r;
    // The stored sun is only ever scaled down; a start radius larger than make was told of takes
    // the branch below.
    if (shape.sun > 0 && sun_ && rs <= sun_r_) {
        // the sun drawn once, scaled to this frame's radius and faded, inside the outline
        double k = rs / sun_r_, half = sun_->width() / 2.0;
        auto t = draw::Transform::scale(k, k).then(draw::Transform::translate(shape.x - half * k, shape.y - half * k));
        int x0 = std::max(clip_.x, int(std::floor(shape.x - half * k)) - 1);
        int x1 = std::min(clip_.x + clip_.w, int(std::ceil(shape.x + half * k)) + 1);
        int y0 = std::max(clip_.y, int(std::floor(shape.y - half * k)) - 1);
        int y1 = std::min(clip_.y + clip_.h, int(std::ceil(shape.y + half * k)) + 1);
        // within the outline's fully covered runs the outline need not clip it (that clip costs the most)
        bool inside = true;
        // Reads the runs just stored for this frame, so it must follow the row loop.
        for (int y = y0; y < y1 && inside; ++y) inside = rows_[std::size_t(y)].f0 <= x0 && rows_[std::size_t(y)].f1 >= x1;
        draw::draw_pixmap(surface, *sun_, t, shape.sun, inside ? nullptr : &outline, &clip_);
        // The next frame restores paint only inside this box, so it has to contain whatever the
        // sun touched.
        sun_box_ = {x0, y0, x1 - x0, y1 - y0};
    } else if (shape.sun > 0) {
        // the sun swells and fades inside the outline; only its own box is drawn and masked, which
        // gives the same pixels as a whole-surface layer
        double reach = rs / 28.0 * 32 + 2;
        int x0 = std::max(clip_.x, int(std::floor(shape.x - reach))), y0 = std::max(clip_.y, int(std::floor(shape.y - reach)));
        int x1 = std::min(clip_.x + clip_.w, int(std::ceil(shape.x + reach)));
        int y1 = std::min(clip_.y + clip_.h, int(std::ceil(shape.y + reach)));
        if (x1 <= x0 || y1 <= y0) return;
        auto layer = draw::Pixmap::make(x1 - x0, y1 - y0);
        auto sun_mask = draw::Mask::from_path(draw::Box{x0, y0, x1 - x0, y1 - y0}, outline);
        if (!layer || !sun_mask) return;
        draw_sun(*layer, shape.x - float(x0), shape.y - float(y0), rs, shape.sun);
        draw::draw_pixmap(surface, *layer, x0, y0, &*sun_mask);
        sun_box_ = {x0, y0, x1 - x0, y1 - y0};
    }
}

void draw_morph(draw::Pixmap& surface, float a, float e, const Circle& start, const Target& target) {
    // A new Morph assumes a transparent surface. If make fails, the surface stays cleared.
    surface.clear();
    if (auto m = Morph::make(surface.width(), surface.height(), target)) m->draw(surface, a, e, start);
}

float morph_progress(float e) { return std::min(e / morph_seconds, 1.0f); }

std::uint8_t handover_alpha(float e) {
    if (morph_progress(e) < 1) return 255;
    // Stays at 255 until 0.81 s, then falls to 0 at 1.05 s; at 0.93 s it is 127.
    return std::uint8_t((1 - clamp01((e - 0.72f - 0.09f) / 0.24f)) * 255);
}

void blit(const draw::Pixmap& surface, std::span<std::uint8_t> dst) {
    auto src = surface.bytes();
    std::size_t w = std::size_t(surface.width()), stride = surface.stride();
    // Rounds down to whole pixels; bytes of dst beyond them keep their content.
    std::size_t pixels = std::min(w * std::size_t(surface.height()), dst.size() / 4);
    if (std::endian::native == std::endian::little && stride == w * 4) {
        std::memcpy(dst.data(), src.data(), pixels * 4);  // the stored order is already B, G, R, A
        return;
    }
    // Goes through the value, not the bytes, so B comes first on a host of either byte order, and
    // skips padding at row ends. With zero width pixels is 0 and the division by w never runs.
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t v;
        std::memcpy(&v, src.data() + (i / w) * stride + (i % w) * 4, 4);
        std::uint8_t* o = dst.data() + i * 4;
        o[0] = std::uint8_t(v);
        o[1] = std::uint8_t(v >> 8);
        o[2] = std::uint8_t(v >> 16);
        o[3] = std::uint8_t(v >> 24);
    }
}

}  // namespace opening
