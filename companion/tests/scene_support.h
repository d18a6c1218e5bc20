// Helpers of the scene tests: scenes made as a cover builds them, whole frames, PNG files of them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "companion/src/scene/logo.h"
#include "companion/src/scene/pictures.h"
#include "companion/src/scene/scene.h"
#include "companion/src/scene/tick.h"
#include "lib/draw/pixmap.h"
#include "lib/draw/png.h"

namespace scene {
inline void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << "}"; }
}  // namespace scene

namespace scene_test {

using scene::Clock;
using scene::Rect;
using scene::Scene;

inline config::Config look(std::string bg, std::string clk, std::string mid) {
    config::Config c;
    c.bg = std::move(bg);
    c.clk = std::move(clk);
    c.mid = std::move(mid);
    return c;
}

// A scene with the built-in pictures (no data folder), its logo set up as at the end of the fade-in.
inline Scene make(const config::Config& c, int W, int H) {
    Scene s(c, scene::pictures(c, [](std::string_view) { return std::optional<std::string>(); }), W, H);
    if (c.mid == "dvd") scene::start_logo(s);
    return s;
}

// The whole cover rendered in 256-row bands, as a paint does it (blue, green, red, 255).
inline std::vector<std::uint8_t> frame(Scene& s, double T, Clock c) {
    std::vector<std::uint8_t> out(std::size_t(s.W) * std::size_t(s.H) * 4);
    for (auto& band : scene::paint_bands(Rect{0, 0, s.W, s.H}, s.W, s.H)) {
        auto px = s.render(band, T, c);
        std::copy(px.begin(), px.end(), out.begin() + std::ptrdiff_t(std::size_t(band.y) * std::size_t(s.W) * 4));
    }
    return out;
}

// Blue, green, red, 255 bytes as an opaque pixmap.
inline draw::Pixmap pixmap_of(const std::vector<std::uint8_t>& bgra, int w, int h) {
    auto p = draw::Pixmap::make(w, h);
    EXPECT_TRUE(p);
    auto b = p->bytes();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = bgra.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            std::uint8_t* d = b.data() + std::size_t(y) * p->stride() + std::size_t(x) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    return std::move(*p);
}

inline std::filesystem::path build_dir(const std::string& sub) {
    auto d = std::filesystem::path(KORVELIN_SOURCE_DIR) / "build" / sub;
    std::filesystem::create_directories(d);
    return d;
}

inline void write_png(const std::filesystem::path& path, const draw::Pixmap& p) {
    auto bytes = draw::encode_png(p);
    ASSERT_TRUE(bytes);
    std::ofstream(path, std::ios::binary) << *bytes;
}

}  // namespace scene_test
