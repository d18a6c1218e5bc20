// The animated backgrounds: a coarse 96 x 54 grid of colour cells per animation time, spread over any
// rectangle with bilinear interpolation and a hashed dither so the slow gradients show no banding.
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "companion/src/scene/scene.h"

namespace scene {

// Pixels are written a 32-bit word at a time, red in the lowest byte.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int cols = 96, rows = 54;

struct Theme {
    std::string_view name;
    Rgb base, spot[4];
};

constexpr Theme themes[] = {
    {"ocean", {4, 18, 34}, {{18, 110, 150}, {8, 52, 96}, {60, 180, 190}, {4, 20, 50}}},
    {"rose", {40, 12, 26}, {{230, 90, 130}, {120, 30, 80}, {255, 160, 150}, {60, 16, 50}}},
    {"aurora", {4, 16, 22}, {{40, 190, 140}, {20, 80, 120}, {130, 90, 200}, {6, 30, 40}}},
    {"dusk", {34, 20, 44}, {{236, 120, 96}, {96, 52, 120}, {250, 176, 120}, {30, 20, 60}}},
    {"korvelin", {255, 236, 208}, {{244, 132, 52}, {255, 184, 110}, {255, 212, 160}, {255, 252, 244}}},
    {"ember", {26, 7, 4}, {{190, 52, 16}, {96, 20, 10}, {240, 110, 30}, {40, 10, 8}}},
};

// fmod keeps the sign of h, so a negative hue is lifted by 360: -30 becomes 330. The two constants
// hold each channel between about 34 and 231.
Rgb hue_colour(float h) {
    h = std::fmod(h, 360.0f);
    if (h < 0) h += 360.0f;
    return wheel(h, 0.52f, 0.38736f);
}

}  // namespace

// A "solid" grid comes out the same for any t, because its four spots equal its base, so it needs
// no repainting.
bool Scene::animated() const { return !grid.empty() && settings.bg != "solid"; }

// Rebuilds the grid for animation time t. The grid is emptied first, so a background name that
// matches nothing leaves it empty, which render and fill take as black.
void Scene::paint_bg(float t) {
    grid.clear();
    // A dim of 0 counts as 10, so f stays within 0.1 to 1; Scene::bright repeats these limits and
    // has to change with them.
    float f = float(std::min<std::uint32_t>(std::max<std::uint32_t>(settings.dim, 10), 100)) / 100.0f;
    Theme th{};
    const std::string& bg = settings.bg;
    bool found = false;
    for (auto& candidate : themes)
        if (bg == candidate.name) {
            th = candidate;
            found = true;
        }
    if (bg == "solid") {
        Rgb c = hex(settings.rgb);
        th = {bg, c, {c, c, c, c}};
        found = true;
    } else if (bg == "rgb") {
        float h = 26.0f * t;
        th = {bg, hue_colour(h + 200), {hue_colour(h), hue_colour(h + 80), hue_colour(h + 150), hue_colour(h + 280)}};
        found = true;
    }
    if (!found) return;
    // Spot centres in grid cells, each swinging 0.15 of the grid to either side of its mean. The
    // first x moves between 72 and 100.8, so a centre may lie outside the grid.
    const float sx[4] = {96 * (0.9f + 0.15f * std::sin(0.9f * t + 7.65f)), 96 * (0.1f + 0.15f * std::sin(0.6f * t + 8.1f)),
                         96 * (0.66f + 0.15f * std::sin(1.2f * t + 1.8f)), 96 * (0.18f + 0.15f * std::sin(0.7f * t + 1.35f))};
    const float sy[4] = {54 * (0.85f + 0.15f * std::cos(0.9f * t + 6.3f)), 54 * (0.9f + 0.15f * std::cos(0.6f * t + 0.7f)),
                         54 * (0.2f + 0.15f * std::cos(1.2f * t + 4.62f)), 54 * (0.15f + 0.15f * std::cos(0.7f * t + 1.26f))};
    const float radius[4] = {54, 48, 40, 46};
    grid.reserve(cols * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            float px = float(c) + 0.5f, py = float(r) + 0.5f;
            Rgb col = th.base;
            for (int i = 0; i < 4; ++i) {
                float d = std::hypot(px - sx[i], py - sy[i]);
                // The pull toward a spot falls in a straight line from 0.95 at its centre to 0 at
                // its radius; half-way it is 0.475.
                float w = 0.95f * std::max(0.0f, 1.0f - d / radius[i]);
                col.r += w * (th.spot[i].r - col.r);
                col.g += w * (th.spot[i].g - col.g);
                col.b += w * (th.spot[i].b - col.b);
            }
            grid.push_back({col.r * f, col.g * f, col.b * f});
        }
}

// r is a piece of a gw x gh surface over which the whole grid is stretched. Cell positions and
// dither come from surface coordinates, so pieces filled separately join without a seam.
void Scene::fill(std::span<std::uint8_t> out, const Rect& r, float gw, float gh) const {
    std::int32_t w = std::max(r.w, 0), h = std::max(r.h, 0);
    std::size_t n = std::size_t(w) * std::size_t(h);
    if (out.size() / 4 < n) broken("fill buffer");
    std::uint8_t* o = out.data();
    if (grid.size() != std::size_t(cols * rows)) {
        const std::uint32_t black = std::uint32_t(255) << 24;  // 0, 0, 0, 255 in memory order
        for (std::size_t i = 0; i < out.size() / 4; ++i) std::memcpy(o + i * 4, &black, 4);
        return;
    }
    // per column: the grid cell, its 8-bit fraction and the column's part of the dither hash
    struct Col {
        // ix is already multiplied by 3 to index base and step directly; fx is 0 to 255.
        std::int32_t ix, fx;
        std::uint32_t hx;
    };
    std::vector<Col> colt{};
    colt.resize(std::size_t(w));
    float kx = 96.0f / gw, ky = 54.0f / gh;
    for (std::int32_t i = 0; i < w; ++i) {
        std::int32_t X = r.x + i;
        // Cell centres lie at half cells, hence the -0.5. At gw 1920, X = 100 gives 4.525: cell 4,
        // fraction 134. The upper limit keeps ix at 94, so its right neighbour exists.
        float gx = std::clamp((float(X) + 0.5f) * kx - 0.5f, 0.0f, 94.99f);
        std::int32_t ix = std::int32_t(std::floor(gx));
        colt[std::size_t(i)] = {ix * 3, std::int32_t((gx - float(ix)) * 256.0f), std::uint32_t(X) * 0x9E3779B1u};
    }
    // one blended grid row per output row: each cell's value and its step to the next cell, x 256
    std::int32_t base[cols * 3], step[cols * 3];
    auto byte = [](std::int32_t v) { return std::uint32_t(std::clamp(v >> 8, 0, 255)); };
    for (std::int32_t j = 0; j < h; ++j) {
        std::int32_t Y = r.y + j;
        float gy = std::clamp((float(Y) + 0.5f) * ky - 0.5f, 0.0f, 52.99f);
        std::int32_t iy = std::int32_t(std::floor(gy));
        float fy = gy - float(iy);
        const Rgb* g0 = grid.data() + iy * cols;
        const Rgb* g1 = g0 + cols;
        for (int c = 0; c < cols; ++c) {
            base[c * 3 + 0] = std::int32_t(((g1[c].r - g0[c].r) * fy + g0[c].r) * 256.0f);
            base[c * 3 + 1] = std::int32_t(((g1[c].g - g0[c].g) * fy + g0[c].g) * 256.0f);
            base[c * 3 + 2] = std::int32_t(((g1[c].b - g0[c].b) * fy + g0[c].b) * 256.0f);
        }
        // Column 95 gets no step: the cell index stops at 94, so it isn't read.
        for (int c = 0; c + 1 < cols; ++c)
            for (int k = 0; k < 3; ++k) step[c * 3 + k] = base[(c + 1) * 3 + k] - base[c * 3 + k];
        std::uint32_t hy = std::uint32_t(Y) * 0x85EBCA77u;
        std::uint8_t* row = o + std::size_t(j) * std::size_t(w) * 4;
        for (std::int32_t i = 0; i < w; ++i) {
            const Col& c = colt[std::size_t(i)];
            std::uint32_t u = c.hx ^ hy;
            u ^= u >> 15;
            // nd is 0 to 255, less than one colour level in this x 256 scale. A value of 100.25 is
            // held as 25664 and reaches 101 for nd of 192 or more, so about a quarter of the
            // pixels round up.
            std::int32_t nd = std::int32_t((u * 0x2C1B3C6Du) >> 24);
            const std::int32_t* a = base + c.ix;
            const std::int32_t* d = step + c.ix;
            std::uint32_t px = byte(a[0] + nd + ((d[0] * c.fx) >> 8)) | byte(a[1] + nd + ((d[1] * c.fx) >> 8)) << 8 |
                               byte(a[2] + nd + ((d[2] * c.fx) >> 8)) << 16 | 0xff000000u;
            std::memcpy(row + std::size_t(i) * 4, &px, 4);
        }
    }
}

Image Scene::bg_small() const {
    Image img;
    img.w = std::max(1, W / 4);
    img.h = std::max(1, H / 4);
    img.pixels.assign(std::size_t(img.w) * std::size_t(img.h) * 4, 0);
    fill(img.pixels, Rect{0, 0, img.w, img.h}, float(img.w), float(img.h));
    to_bitmap_order(img.pixels);
    return img;
}

}  // namespace scene
