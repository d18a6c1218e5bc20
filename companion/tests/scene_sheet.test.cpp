// Contact sheets for a person to look at: every background theme x centre element x clock face, on a
// 1920 x 1080 screen, a portrait 1080 x 1920 screen and a small 640 x 360 screen, written to
// build/scene-sheet/. Each thumbnail is the whole cover rendered as a paint renders it, shrunk, with
// its look written in its corner.
#include <gtest/gtest.h>

#include "companion/tests/scene_support.h"

namespace {

using namespace scene_test;

const char* const themes[] = {"black", "ocean", "rose", "aurora", "dusk", "korvelin", "ember", "solid", "rgb"};
const char* const faces[] = {"off", "min", "pix", "flip", "orb", "wrd"};
struct Centre {
    const char* name;
    const char* mid;
    bool ball;
};
const Centre centres[] = {{"cat", "cat", true}, {"led", "led", true}, {"ball", "dvd", true}, {"icon", "dvd", false},
                          {"none", "none", true}};

// The frame shrunk by `f` (box average), blue, green, red, 255.
std::vector<std::uint8_t> shrink(const std::vector<std::uint8_t>& px, int W, int H, int f) {
    int w = W / f, h = H / f;
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                unsigned sum = 0;
                for (int j = 0; j < f; ++j)
                    for (int i = 0; i < f; ++i)
                        sum += px[(std::size_t(y * f + j) * std::size_t(W) + std::size_t(x * f + i)) * 4 + std::size_t(k)];
                out[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(k)] = std::uint8_t(sum / unsigned(f * f));
            }
    return out;
}

// One page per background theme: a row per centre element, a column per clock face.
void sheet(const char* name, int W, int H, int f) {
  for (const char* bg : themes) {
    int tw = W / f, th = H / f, gap = 4;
    int cols = int(std::size(faces)), rows = int(std::size(centres));
    int SW = cols * (tw + gap) + gap, SH = rows * (th + gap) + gap;
    std::vector<std::uint8_t> out(std::size_t(SW) * std::size_t(SH) * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    for (std::size_t i = 0; i < out.size(); i += 4) out[i] = out[i + 1] = out[i + 2] = 90;  // grey gaps
    scene::Fonts label_fonts;
    scene::Glyphs label_glyphs;
    int row = 0;
        for (const Centre& c : centres) {
            for (int col = 0; col < cols; ++col) {
                auto cfg = look(bg, faces[col], c.mid);
                cfg.ball = c.ball;
                cfg.rgb = "#3a6ea5";
                cfg.h24 = col % 2 == 1;
                Scene s = make(cfg, W, H);
                if (col == 5) s.hint = 1;  // the start-up hint on one column
                auto px = frame(s, 27.4 + col * 0.7, Clock{21, 47, 30 + unsigned(col)});
                auto small = shrink(px, W, H, f);
                // the thumbnail's label: red and blue swapped in, so the text routine's order applies
                for (std::size_t i = 0; i < small.size(); i += 4) std::swap(small[i], small[i + 2]);
                std::string label = std::string(bg) + " / " + c.name + " / " + faces[col];
                for (int y = 0; y < 15 && y < th; ++y)
                    for (int x = 0; x < std::min(tw, 8 + 7 * int(label.size())); ++x) {
                        std::uint8_t* p = small.data() + (std::size_t(y) * std::size_t(tw) + std::size_t(x)) * 4;
                        p[0] = p[0] / 3, p[1] = p[1] / 3, p[2] = p[2] / 3;
                    }
                scene::Target t{small.data(), tw, th};
                float lw = 4 + 3.3f * float(label.size());
                scene::text(t, label_fonts, label_glyphs, scene::figtree, label, 12, lw, 1, {255, 255, 255}, 1, 0);
                for (std::size_t i = 0; i < small.size(); i += 4) std::swap(small[i], small[i + 2]);
                int ox = gap + col * (tw + gap), oy = gap + row * (th + gap);
                for (int y = 0; y < th; ++y)
                    std::copy_n(small.data() + std::size_t(y) * std::size_t(tw) * 4, std::size_t(tw) * 4,
                                out.data() + (std::size_t(oy + y) * std::size_t(SW) + std::size_t(ox)) * 4);
            }
            ++row;
        }
    write_png(build_dir("scene-sheet") / (std::string(name) + "-" + bg + ".png"), pixmap_of(out, SW, SH));
  }
}

TEST(SceneSheet, Landscape1920x1080) { sheet("1920x1080", 1920, 1080, 6); }
TEST(SceneSheet, Portrait1080x1920) { sheet("1080x1920", 1080, 1920, 6); }
TEST(SceneSheet, Small640x360) { sheet("640x360", 640, 360, 2); }

// A few frames at full size, for a closer look at text, cards, rings, sprites and the logo.
TEST(SceneSheet, FullSizeFrames) {
    struct Shot {
        const char* name;
        const char* bg;
        const char* clk;
        const char* mid;
        bool ball;
    };
    const Shot shots[] = {
        {"warm-min-cat", "korvelin", "min", "cat", true},   {"deep-flip-cat", "ocean", "flip", "cat", true},
        {"north-wrd-led", "aurora", "wrd", "led", true},    {"orbit-orb-cat", "black", "orb", "cat", true},
        {"night-pix-cat", "black", "pix", "cat", true},     {"dusk-off-ball", "dusk", "off", "dvd", true},
        {"ember-min-icon", "ember", "min", "dvd", false},
    };
    for (auto& shot : shots) {
        auto cfg = look(shot.bg, shot.clk, shot.mid);
        cfg.ball = shot.ball;
        Scene s = make(cfg, 1920, 1080);
        s.hint = 1;
        auto px = frame(s, 1.2, Clock{10, 8, 40});
        write_png(build_dir("scene-sheet") / (std::string(shot.name) + ".png"), pixmap_of(px, 1920, 1080));
    }
}

}  // namespace
