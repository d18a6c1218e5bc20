// Writes a contact sheet of the opening for a person to look at (not compared pixel by pixel):
// <build folder>/opening-sheet.png. Top: 16 frames of the intro at 96 DPI, left to right, top to
// bottom, at the times in `intro`; below: 8 frames of the hand-over morph onto a 400 x 280 window at
// the progress values in `morph`. All drawn over a dark desktop colour.
#include <gtest/gtest.h>

#include <fstream>

#include "app/src/opening/scene.h"
#include "lib/draw/png.h"
#include "lib/draw/raster.h"

namespace {

using namespace opening;

TEST(OpeningSheet, WritesAContactSheetIntoTheBuildFolder) {
    const float intro[] = {0.03f, 0.08f, 0.15f, 0.25f, 0.35f, 0.45f, 0.55f, 0.7f,
                           0.9f,  1.1f,  1.2f,  1.27f, 1.4f,  1.55f, 3.0f,  6.0f};
    const float morph[] = {0, 0.1f, 0.2f, 0.3f, 0.45f, 0.6f, 0.8f, 1};
    Geometry g;
    auto ov = overlay(0, 0, 400, 280);
    ASSERT_TRUE(ov);
    const int gap = 12, cols = 4;
    int width = gap + cols * (std::max(g.side, ov->w) + gap);
    int height = gap + 4 * (g.side + gap) + 2 * (ov->h + gap);
    auto sheet = draw::Pixmap::make(width, height);
    ASSERT_TRUE(sheet);
    draw::Path all;
    all.move_to(0, 0).line_to(width, 0).line_to(width, height).line_to(0, height).close();
    draw::fill(*sheet, all, draw::Paint::solid(draw::Color{46, 52, 64, 255}));

    auto frame = draw::Pixmap::make(g.side, g.side);
    for (int i = 0; i < 16; ++i) {
        draw_frame(*frame, intro[i], g);
        draw::draw_pixmap(*sheet, *frame, gap + (i % cols) * (g.side + gap), gap + (i / cols) * (g.side + gap));
    }
    auto hand = draw::Pixmap::make(ov->w, ov->h);
    Circle start{float(ov->w) * 0.3f, float(ov->h) * 0.35f, g.u};
    Target target{ov->m, ov->m, 400, 280};
    int top = gap + 4 * (g.side + gap);
    for (int i = 0; i < 8; ++i) {
        draw_morph(*hand, morph[i], morph[i] * morph_seconds, start, target);
        draw::draw_pixmap(*sheet, *hand, gap + (i % cols) * (ov->w + gap), top + (i / cols) * (ov->h + gap));
    }

    auto png = draw::encode_png(*sheet);
    ASSERT_TRUE(png);
    auto path = std::string(KORVELIN_BUILD_DIR) + "/opening-sheet.png";
    std::ofstream(path, std::ios::binary) << *png;
    std::printf("contact sheet: %s\n", path.c_str());
}

}  // namespace
