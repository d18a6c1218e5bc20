/*
 * Moves the logo box around the cover, picks its colour from the hits so far and renders it as a
 * premultiplied bitmap. start_logo sizes the box from the mask and settings and draws the first
 * picture; Bounce::step then advances the position and reports an event, and color rebuilds s.logo
 * from the same Bounce. The position is a fraction of the free space, which logo_left and logo_top
 * turn into pixels. For the ball, resampled shading is kept in s.ball_cache, so a recolour needs
 * no new sampling.
 */
#include "companion/src/scene/logo.h"

#include <cmath>

namespace scene {

// The first ball colour is also compared exactly in gradient, which has its own shades for it;
// change both together.
const Rgb ball_colours[8] = {{242, 133, 58}, {255, 61, 180}, {36, 200, 255}, {255, 205, 46},
                             {55, 225, 122}, {91, 140, 255}, {255, 69, 97},  {183, 104, 255}};
const Rgb icon_colours[8] = {{255, 61, 242}, {36, 229, 255}, {255, 229, 46}, {55, 255, 122},
                             {255, 138, 31}, {91, 140, 255}, {255, 69, 97},  {183, 104, 255}};

float speed_factor(std::string_view spd) {
    if (spd == "calm") return 0.085f;
    if (spd == "fast") return 0.25f;
    return 0.15f;
}

float size_factor(std::string_view size) {
    if (size == "s") return 0.15f;
    if (size == "l") return 0.32f;
    return 0.22f;
}

Bounce::Step Bounce::step(float dt, std::string_view spd, float W, float H, float lw, float lh) {
    Step out;
    // 0.8 and 0.6 form a unit vector, so v is the distance along the diagonal. At the default
    // speed on a 1920-wide cover that is 288 pixels per second, 230.4 across and 172.8 down.
    float v = speed_factor(spd) * W * dt;
    // At least one pixel of free space is assumed, so a logo as large as the cover does not divide
    // by zero.
    float fw = std::max(W - lw, 1.0f), fh = std::max(H - lh, 1.0f);
    x += v * dx * 0.8f / fw;
    y += v * dy * 0.6f / fh;
    bool hx = (x >= 1 && dx > 0) || (x <= 0 && dx < 0);
    bool hy = (y >= 1 && dy > 0) || (y <= 0 && dy < 0);
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
    // After the clamp an axis that was hit is exactly 0 or 1, so x > 0 means the right edge and
    // the box turns left.
    if (hx) dx = x > 0 ? -1.0f : 1.0f;
    if (hy) dy = y > 0 ? -1.0f : 1.0f;
    if (rainbow > 0) {
        rainbow -= dt;
        rainbow_step += dt;
        // During the rainbow a recolour is asked for about every 0.07 seconds, and once more when
        // the time runs out so that the normal colour comes back.
        if (rainbow <= 0 || rainbow_step > 0.07f) {
            rainbow_step = 0;
            out.event = recolour;
        }
    }
    // The ball's fade to its new colour takes 0.4 seconds and waits until a rainbow is over. A hit
    // in the same step replaces this event with edge or corner.
    if (ball && blend < 1 && rainbow <= 0) {
        blend = std::min(blend + dt / 0.4f, 1.0f);
        out.event = recolour;
    }
    if (!hx && !hy) return out;
    blend = 0;
    // A near miss also counts as a corner: fh * min(y, 1 - y) is the distance in pixels to the
    // nearer horizontal edge. On a 1920 x 1080 cover a side hit may be up to 12.96 pixels off, a
    // top or bottom hit up to 15.36.
    bool is_corner = (hx && hy) || (hx && 0.012f * H > fh * std::min(y, 1 - y)) ||
                     (hy && 0.008f * W > fw * std::min(x, 1 - x));
    ++hits;
    // The box corner nearest the cover's corner; an edge hit below uses the middle of the touching
    // side instead.
    float cx = fw * x + (x > 0.5f ? lw : 0), cy = fh * y + (y > 0.5f ? lh : 0);
    if (is_corner) {
        ++corners;
        rainbow = 4;
        out.event = corner;
        out.px = cx;
        out.py = cy;
        return out;
    }
    out.event = edge;
    out.px = hx ? cx : fw * x + lw / 2;
    out.py = hy ? cy : fh * y + lh / 2;
    return out;
}

namespace {

// The mask's shape height and aspect.
struct Shape {
    float hs = 1, a = 1;
};

Shape shape_of(const Picture& mask) {
    // 1.7666667 is the shape plus a margin of 0.38333 on both sides. A 449 x 424 mask gives a
    // shape 240 high and (449 - 184) / 240 = 1.104 times as wide.
    float hs = float(mask.height) / 1.7666667f;
    return {hs, (float(mask.width) - 0.76666665f * hs) / hs};
}

// The shape's height in cover pixels (the logo box's height).
float shape_height(const Scene& s, const Shape& sh) {
    float W = float(s.W), H = float(s.H);
    // The default size on a 1080-high cover gives 237.6 pixels, or 147.3 with text. A shape that
    // would be wider than half the cover is then shrunk to that width.
    float h0 = size_factor(s.settings.size) * H * (s.settings.text ? 0.62f : 1.0f);
    float h = sh.a * h0 > W / 2 ? (W / 2) / sh.a : h0;
    // keep the picture within max_logo_side on both sides
    float mw = float(s.mask->width), mh = float(s.mask->height);
    float cap = sh.hs * max_logo_side / std::max(mw, mh);
    return std::min(h, cap);
}

Rgb lerp(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Clamped before the cast, which is undefined for values outside a byte; fractions are cut off,
// not rounded.
std::uint8_t byte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// The ball's 256-colour shading gradient for colour c (0 lightest, 255 darkest).
std::array<Rgb, 256> gradient(Rgb c) {
    Rgb light, middle, dark;
    // This match is exact, so a colour in mid-fade takes the computed shades below.
    if (c == Rgb{242, 133, 58}) {
        light = {255, 243, 220};
        middle = {255, 194, 124};
        dark = {217, 96, 31};
    } else {
        auto toward = [](Rgb v, float k) { return Rgb{v.r + k * (255 - v.r), v.g + k * (255 - v.g), v.b + k * (255 - v.b)}; };
        light = toward(c, 0.84f);
        middle = toward(c, 0.46f);
        dark = {c.r + 0.2f * (20 - c.r), c.g + 0.2f * (20 - c.g), c.b + 0.2f * (30 - c.b)};
    }
    std::array<Rgb, 256> g;
    for (int i = 0; i < 256; ++i) {
        float t = float(i) / 255.0f;
        if (t <= 0.36f) g[std::size_t(i)] = lerp(light, middle, t / 0.36f);
        else if (t <= 0.74f) g[std::size_t(i)] = lerp(middle, c, (t - 0.36f) / 0.38f);
        else g[std::size_t(i)] = lerp(c, dark, (t - 0.74f) / 0.26f);
    }
    return g;
}

}  // namespace

Rgb logo_colour(const Bounce& b) {
    // The rainbow counts down from 4, so the angle starts at 880 mod 360 = 160 and falls by 220
    // degrees per second.
    if (b.rainbow > 0) return wheel(std::fmod(b.rainbow * 220.0f, 360.0f), 0.62f, 0.38f);
    if (b.ball) {
        Rgb c = ball_colours[b.hits % 8];
        if (b.blend < 1) {
            // Adding 7 modulo 8 steps back to the colour before the last hit. The blend is eased
            // at both ends: 0.25 becomes about 0.16.
            Rgb p = ball_colours[(b.hits + 7) % 8];
            float s = b.blend * b.blend * (3 - 2 * b.blend);
            c = lerp(p, c, s);
        }
        return c;
    }
    return icon_colours[b.hits % 8];
}

Motion start_logo(Scene& s) {
    Motion m;
    m.bounce.ball = s.settings.ball;
    // Without a usable mask the box keeps its 1 x 1 size and color stores a single transparent
    // pixel.
    if (s.mask && s.mask->width > 0 && s.mask->height > 0) {
        Shape sh = shape_of(*s.mask);
        m.h = shape_height(s, sh);
        m.w = sh.a * m.h;
    }
    color(s, m);
    return m;
}

std::int32_t logo_left(const Scene& s, const Motion& m) {
    // The bounce moves the shape, not the picture, so the margin is taken off: at x = 0 with a
    // height of 240 the picture starts at -92.
    return round_sat(m.bounce.x * (float(s.W) - m.w) - mask_margin * m.h);
}

std::int32_t logo_top(const Scene& s, const Motion& m) {
    return round_sat(m.bounce.y * (float(s.H) - m.h) - mask_margin * m.h);
}

void color(Scene& s, const Motion& m) {
    Logo out;
    out.x = logo_left(s, m);
    out.y = logo_top(s, m);
    if (!s.mask || s.mask->width == 0 || s.mask->height == 0) {
        out.w = out.h = 1;
        out.pixels.assign(4, 0);
        s.logo = std::move(out);
        return;
    }
    const Picture& mask = *s.mask;
    Shape sh = shape_of(mask);
    // The scale comes from the scene again, not from m, while the place uses m.w and m.h. After a
    // change of size, settings or mask, call start_logo so that both agree.
    float k = shape_height(s, sh) / sh.hs;
    std::int32_t ow = std::max(round_sat(k * float(mask.width)), 1), oh = std::max(round_sat(k * float(mask.height)), 1);
    out.w = ow;
    out.h = oh;
    std::size_t n = std::size_t(ow) * std::size_t(oh);
    out.pixels.assign(n * 4, 0);
    Rgb c = logo_colour(m.bounce);
    // Maps the centre of an output pixel to a mask coordinate, for columns and rows alike. At k =
    // 2 pixel 0 would land at -0.25, hence the lower bound of 0.
    auto sx = [&](std::int32_t i) { return std::max((float(i) + 0.5f) / k - 0.5f, 0.0f); };
    std::vector<float> xs(static_cast<std::size_t>(ow));
    for (std::int32_t i = 0; i < ow; ++i) xs[std::size_t(i)] = sx(i);

    const Picture* ex = s.extra ? &*s.extra : nullptr;
    bool ball = m.bounce.ball && ex && ex->width == 2 * mask.width && ex->height == mask.height;
    if (ball) {
        // The cache is rebuilt on a change of length alone, so code that swaps the mask or shading
        // must also clear it. It holds no colour, which is why hits and fades can reuse it.
        if (s.ball_cache.size() != n * 5) {
            s.ball_cache.assign(n * 5, 0);
            for (std::int32_t j = 0; j < oh; ++j) {
                float y = sx(j);
                for (std::int32_t i = 0; i < ow; ++i) {
                    float x = xs[std::size_t(i)];
                    // The right half of the shading picture holds the coverage, the left half the
                    // shade and two highlight strengths.
                    float cov = samp(*ex, x + float(mask.width), y)[0];
                    // The left half is divided by the coverage to undo its weighting: 100 at
                    // coverage 200 is stored as 127. The floor of 5 avoids dividing by zero where
                    // coverage is missing.
                    float d = std::max(cov, 5.0f);
                    auto L = samp(*ex, x, y);
                    std::uint8_t* e = s.ball_cache.data() + (std::size_t(j) * std::size_t(ow) + std::size_t(i)) * 5;
                    e[0] = byte(samp(mask, x, y)[2]);
                    e[1] = byte(cov);
                    e[2] = byte(255 * L[0] / d);
                    e[3] = byte(255 * L[1] / d);
                    e[4] = byte(255 * L[2] / d);
                }
            }
        }
        auto grad = gradient(c);
        const Rgb warm{255, 244, 226};
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* e = s.ball_cache.data() + i * 5;
            if (e[0] == 0 && e[1] == 0) continue;
            float g = e[0] / 255.0f, mm = e[1] / 255.0f, p = e[3] / 255.0f, q = e[4] / 255.0f;
            Rgb S = grad[e[2]];
            Rgb S1 = lerp(S, warm, p);
            Rgb S2 = lerp(S1, {255, 255, 255}, q);
            float alpha = (g * (1 - mm) + mm) * 255;
            // The shaded ball lies over the glow. Capping at alpha keeps the premultiplied rule
            // that no channel exceeds it.
            auto ch = [&](float cc, float s2) { return std::min(g * cc * (1 - mm) + s2 * mm, alpha); };
            std::uint8_t* o = out.pixels.data() + i * 4;
            o[0] = byte(ch(c.b, S2.b));
            o[1] = byte(ch(c.g, S2.g));
            o[2] = byte(ch(c.r, S2.r));
            o[3] = byte(alpha);
        }
        s.logo = std::move(out);
        return;
    }

    bool photo = s.settings.photo && !m.bounce.ball && ex && ex->width == mask.width && ex->height == mask.height;
    for (std::int32_t j = 0; j < oh; ++j) {
        float y = sx(j);
        // t runs from 0 at the shape's top to 1 at its bottom; margin rows take the nearer end.
        float t = std::clamp((y - mask_margin * sh.hs) / sh.hs, 0.0f, 1.0f);
        float stripe = !s.settings.text && std::fmod(t * 120.0f, 4.0f) < 1.3f ? 0.87f : 1.0f;
        float b = t < 0.5f ? 1.0f : 1 - 0.24f * (t - 0.5f);
        // The white share falls from 0.42 at the top to 0.06 in the middle, where both formulas
        // meet, and to 0 at the bottom.
        float w = t < 0.5f ? 0.42f - 0.72f * t : 0.12f * (1 - t);
        Rgb row{(c.r + (255 - c.r) * w) * b * stripe, (c.g + (255 - c.g) * w) * b * stripe,
                (c.b + (255 - c.b) * w) * b * stripe};
        for (std::int32_t i = 0; i < ow; ++i) {
            float x = xs[std::size_t(i)];
            auto S = samp(mask, x, y);
            float d = S[1] / 255.0f * 0.92f, gl = S[2] / 255.0f;
            // The dark inset, at most 92% opaque, is laid over the glow; the sums are already
            // premultiplied.
            float r = 6 * d + gl * c.r * (1 - d), g = 3 * d + gl * c.g * (1 - d), bl = 8 * d + gl * c.b * (1 - d);
            float a = d + gl * (1 - d);
            if (photo) {
                auto P = samp(*ex, x, y);
                float pa = P[3] / 255.0f;
                if (pa > 0) {
                    // The photo's colours are weighted by its alpha here, so they must come in
                    // unpremultiplied.
                    r = r * (1 - pa) + P[0] * pa;
                    g = g * (1 - pa) + P[1] * pa;
                    bl = bl * (1 - pa) + P[2] * pa;
                    a = a * (1 - pa) + pa;
                }
            } else {
                float sh_cov = S[0] / 255.0f;
                if (sh_cov > 0) {
                    r = r * (1 - sh_cov) + row.r * sh_cov;
                    g = g * (1 - sh_cov) + row.g * sh_cov;
                    bl = bl * (1 - sh_cov) + row.b * sh_cov;
                    a = a * (1 - sh_cov) + sh_cov;
                }
            }
            std::uint8_t A = byte(a * 255);
            std::uint8_t* o = out.pixels.data() + (std::size_t(j) * std::size_t(ow) + std::size_t(i)) * 4;
            o[0] = std::min(byte(bl), A);
            o[1] = std::min(byte(g), A);
            o[2] = std::min(byte(r), A);
            o[3] = A;
        }
    }
    s.logo = std::move(out);
}

}  // namespace scene
