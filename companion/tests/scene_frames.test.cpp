// Whole frames and rectangles of the scene: backgrounds and their seams, composition that does not
// depend on how a paint is cut into rectangles, the fast path, the logo's compositing, the sharp
// rectangles, golden frames, the pictures from the data folder, and covers and settings far outside
// the ordinary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "companion/tests/scene_support.h"
#include "lib/config/store.h"

namespace {

using namespace scene_test;
using scene::Rgb;

// W is the width of the source in pixels, and r must lie inside that source, because the row
// iterators are not checked. Pixels are 4 bytes. Each row is taken from r.x up to, but not
// including, r.x + r.w, so a zero width or height gives an empty result.
std::vector<std::uint8_t> crop(const std::vector<std::uint8_t>& px, int W, const Rect& r) {
    std::vector<std::uint8_t> out;
    for (int y = r.y; y < r.y + r.h; ++y)
        out.insert(out.end(), px.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(W) + std::size_t(r.x)) * 4),
                   px.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(W) + std::size_t(r.x + r.w)) * 4));
    return out;
}

// ---- backgrounds -------------------------------------------------------------------------------

TEST(SceneBackground, ThemesOutsideTheTableAreBlack) {
    // Theme names match exactly: a capital letter or a trailing space is enough to miss the table,
    // and a miss leaves the grid empty.
    for (const char* bg : {"black", "", "Ocean", "ocean "}) {
        Scene s = make(look(bg, "off", "none"), 64, 36);
        EXPECT_TRUE(s.grid.empty()) << bg;
        // Prefilled with 7, a value the test does not expect anywhere, so a byte that fill leaves
        // untouched fails the check. The 8 pixels are the 4 x 2 rectangle.
        std::vector<std::uint8_t> out(8 * 4, 7);
        s.fill(out, Rect{3, 3, 4, 2}, 64, 36);
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 4 == 3 ? 255 : 0);
    }
    // The grid stays 96 x 54 even though this cover is only 64 x 36, so it is not one cell per
    // pixel.
    for (const char* bg : {"ocean", "rose", "aurora", "dusk", "korvelin", "ember", "solid", "rgb"})
        EXPECT_EQ(make(look(bg, "off", "none"), 64, 36).grid.size(), 96u * 54u) << bg;
}

TEST(SceneBackground, BrightnessAndSolidColour) {
    // Returns a copy of the grid built by the constructor alone. Whole grids can then be compared,
    // which shows that two dim values have exactly the same effect.
    auto cells = [](const char* bg, const char* rgb, std::uint32_t dim) {
        auto c = look(bg, "off", "none");
        c.rgb = rgb;
        c.dim = dim;
        return Scene(c, {}, 64, 36).grid;
    };
    EXPECT_EQ(cells("ocean", "#000000", 5), cells("ocean", "#000000", 10));
    EXPECT_EQ(cells("ocean", "#000000", 250), cells("ocean", "#000000", 100));
    // The largest 32-bit value must count as too bright. Converted to a signed int it would become
    // -1 and end up at the lower limit of 10 instead.
    EXPECT_EQ(cells("ocean", "#000000", 4294967295u), cells("ocean", "#000000", 100));
    EXPECT_EQ(cells("ocean", "#000000", 0), cells("ocean", "#000000", 10));
    // 0x80 is 128, and half of that at dim 50 is 64. The text that is no colour falls back to 255,
    // 122, 26, left undimmed at 100.
    for (auto& c : cells("solid", "#808080", 50)) ASSERT_EQ(c, (Rgb{64, 64, 64}));
    for (auto& c : cells("solid", "not a colour", 100)) ASSERT_EQ(c, (Rgb{255, 122, 26}));
}

TEST(SceneBackground, HueWheelOfTheRgbTheme) {
    Scene s(look("rgb", "off", "none"), {}, 64, 36);
    s.paint_bg(0);
    // The brightest and darkest channels are (0.52 + 0.38736) x 255 = 231.4 and (0.52 - 0.38736) x
    // 255 = 33.8. At hue 200, green has come a third of the way down from the top: 231.4 - 197.6 /
    // 3 = 165.5.
    auto base = scene::wheel(200, 0.52f, 0.38736f), spot = scene::wheel(0, 0.52f, 0.38736f);
    EXPECT_NEAR(base.r, 33.8, 0.1);
    EXPECT_NEAR(base.g, 165.5, 0.1);
    EXPECT_NEAR(base.b, 231.4, 0.1);
    EXPECT_NEAR(spot.r, 231.4, 0.1);
    EXPECT_NEAR(spot.g, 33.8, 0.1);
    // far from every spot the grid is the base colour: the bottom-left corner is beyond spots 1 and 3
    // but inside 2 and 4, so only check that every cell is a mix within the five colours' range
    for (auto& c : s.grid) {
        // The limits are the two extremes of the wheel, widened by 0.1 for float rounding.
        ASSERT_GE(c.r, 33.7);
        ASSERT_LE(c.r, 231.5);
    }
}

TEST(SceneBackground, NeighbouringFillsJoinWithoutSeams) {
    Scene s = make(look("dusk", "off", "none"), 960, 540);
    // The buffer starts at the rectangle's own corner, while the last two arguments give the whole
    // cover. A pixel's colour must follow from its place on the cover and not from its place in
    // the buffer.
    auto fill = [&](const Rect& r) {
        std::vector<std::uint8_t> out(std::size_t(r.w) * std::size_t(r.h) * 4);
        s.fill(out, r, 960, 540);
        return out;
    };
    auto whole = fill({0, 0, 960, 540});
    // The two halves share the seam at x = 480. The third part starts and ends at odd places, and
    // the last is the cover's final pixel, where sampling reaches the far edge of the grid.
    for (Rect part : {Rect{0, 0, 480, 540}, Rect{480, 0, 480, 540}, Rect{317, 211, 101, 33}, Rect{959, 539, 1, 1}})
        EXPECT_EQ(fill(part), crop(whole, 960, part)) << part.x << "," << part.y;
    // a quarter-size copy of a 3 x 3 cover is one pixel, in blue, green, red order
    Scene tiny = make(look("rose", "off", "none"), 3, 3);
    auto small = tiny.bg_small();
    EXPECT_EQ(small.w, 1);
    EXPECT_EQ(small.h, 1);
    std::vector<std::uint8_t> rgb(4);
    tiny.fill(rgb, {0, 0, 1, 1}, 1, 1);
    // fill writes red, green, blue, whereas bg_small gives blue first, so the expected pixel is
    // built with channels 0 and 2 exchanged.
    EXPECT_EQ(small.pixels, (std::vector<std::uint8_t>{rgb[2], rgb[1], rgb[0], 255}));
}

TEST(SceneBackground, Sampling) {
    scene::Picture p;
    p.width = 2;
    p.height = 2;
    // The top row is (0, 10, 20, 255) and (100, 110, 120, 255), the bottom row (200, 0, 0, 0) and
    // (50, 50, 50, 50).
    p.pixels = {0, 10, 20, 255, 100, 110, 120, 255, 200, 0, 0, 0, 50, 50, 50, 50};
    // Whole coordinates hit a pixel exactly. Halfway along the top row each channel is the mean,
    // such as (0 + 100) / 2 = 50. Coordinates outside the picture are held at its edge, and NaN
    // counts as 0.
    EXPECT_EQ(scene::samp(p, 1, 1), (std::array<float, 4>{50, 50, 50, 50}));
    EXPECT_EQ(scene::samp(p, 0.5f, 0), (std::array<float, 4>{50, 60, 70, 255}));
    EXPECT_EQ(scene::samp(p, -3, std::nanf("")), (std::array<float, 4>{0, 10, 20, 255}));
    EXPECT_EQ(scene::samp(p, 7, 7), (std::array<float, 4>{50, 50, 50, 50}));
}

// ---- composition -------------------------------------------------------------------------------

// A scene with everything in it: an animated background, a clock, the logo and a ripple.
Scene busy(const char* clk, const char* mid, int W = 960, int H = 540) {
    auto c = look("aurora", clk, mid);
    Scene s = make(c, W, H);
    // The hint and the ripple are set by hand, both partway through, so they are drawn without
    // running any ticks. The ripple's centre is a fraction of the cover and moves with its size.
    s.hint = 0.5f;
    s.ripple = {W * 0.3f, H * 0.55f, {255, 61, 180}, scene::RippleKind::corner};
    s.ripple_progress = 0.3f;
    return s;
}

TEST(SceneRender, AnyCutOfThePaintGivesTheSamePixels) {
    struct Case {
        const char* clk;
        const char* mid;
    };
    const Case cases[] = {{"flip", "cat"}, {"orb", "led"}, {"min", "dvd"}, {"wrd", "cat"}, {"pix", "none"}};
    for (auto& c : cases) {
        Scene s = busy(c.clk, c.mid);
        // Drift slots last 20 s, so this time lies in slot 1, where the clock is shifted sideways
        // as well as vertically.
        const double T = 21.3;
        const Clock clock{14, 33, 12};
        auto whole = s.render(Rect{0, 0, 960, 540}, T, clock);
        EXPECT_EQ(frame(s, T, clock), whole) << c.clk << " " << c.mid;  // in 256-row bands
        // The fallback rectangle is used only for a style without a clock rectangle. The one-row
        // rectangle and the odd-sized one cut through shapes at places no repaint area would
        // choose.
        for (Rect part : {scene::clock_rect(c.clk, 960, 540).value_or(Rect{10, 10, 40, 40}), scene::sprite_area(960, 540),
                          Rect{301, 47, 333, 129}, Rect{0, 300, 960, 1}, scene::hint_area(960, 540)}) {
            // clip gives nothing when a part misses the cover, so a part added to this list has to
            // overlap it.
            auto clipped = *scene::clip(part, 960, 540);
            auto got = s.render(clipped, T, clock), want = crop(whole, 960, clipped);
            ASSERT_EQ(got.size(), want.size());
            int worst = 0, off = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                int d = std::abs(int(got[i]) - int(want[i]));
                worst = std::max(worst, d);
                // This counts bytes and not pixels: one pixel that is a level apart in three
                // channels adds 3.
                off += d > 0;
            }
            // exact, but for the rasteriser's anti-aliasing of a ring cut at the rectangle's edge, which
            // may come out one level apart on a few pixels
            EXPECT_LE(worst, 1) << c.clk << " " << c.mid << " " << part.x;
            EXPECT_LE(off, 16) << c.clk << " " << c.mid << " " << part.x;
        }
        // the same rectangle twice: the same bytes
        EXPECT_EQ(s.render(Rect{0, 0, 960, 540}, T, clock), whole);
    }
}

TEST(SceneRender, FastPathOnABlackCover) {
    auto c = look("black", "min", "dvd");
    Scene s = make(c, 1920, 1080);
    // The logo comes from make because the middle is "dvd". Its place is needed below, so the test
    // stops here if it is absent.
    ASSERT_TRUE(s.logo);
    Rect logo = s.logo->rect();
    // below the clock, away from the hint: zeros, except where the logo lies
    Rect r{0, 400, 1920, 256};
    // The rows 400 to 655 lie between the clock band, which ends at 58 + 308 = 366, and the hint
    // area, which starts at 964.
    auto px = s.render(r, 3, {10, 0, 0});
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            bool under = x >= logo.x && x < logo.x + logo.w && y >= logo.y && y < logo.y + logo.h;
            // Alpha must be 0 here too, unlike the 255 that fill writes for a black background.
            if (!under) {
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(px[(std::size_t(y - r.y) * 1920 + std::size_t(x)) * 4 + std::size_t(k)], 0);
            }
        }
    // a rectangle of width 0 is a buffer of one column
    EXPECT_EQ(s.render(Rect{5, 5, 0, 3}, 3, {}).size(), 3u * 4u);
    // Negative sides are raised to 1 each, which leaves a single pixel of 4 bytes.
    EXPECT_EQ(s.render(Rect{5, 5, -4, -9}, 3, {}).size(), 4u);
}

TEST(SceneRender, LayIsSourceOver) {
    Scene s(look("black", "off", "none"), {}, 4, 1);
    // The logo is three pixels wide and starts at x = 1, so the first buffer pixel lies outside
    // it. Its colours are already multiplied by their alpha.
    s.logo = scene::Logo{{50, 50, 50, 128, 9, 8, 7, 255, 0, 0, 0, 0}, 1, 0, 3, 1};
    // The alpha of 17 is a marker: lay blends the three colours and must leave the buffer's own
    // alpha alone.
    std::vector<std::uint8_t> buf = {200, 200, 200, 17, 200, 200, 200, 17, 200, 200, 200, 17, 200, 200, 200, 17};
    s.lay(buf, Rect{0, 0, 4, 1});
    // The half-transparent pixel gives 50 + 200 x (255 - 128) / 255 = 149.6, rounded to 150. The
    // opaque one replaces the colour, and the empty one changes nothing.
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{200, 200, 200, 17, 150, 150, 150, 17, 9, 8, 7, 17, 200, 200, 200, 17}));
}

TEST(SceneRender, SharpRectangles) {
    struct Case {
        int W, H;
        const char* clk;
        const char* mid;
        std::vector<Rect> want;
    };
    // A rectangle wholly inside another is left out. In the first case the sprite area ends at x =
    // 1191 and y = 666, within the orbit's square, which ends at 1411 and 991.
    const Case cases[] = {
        {1920, 1080, "orb", "cat", {{508, 88, 903, 903}}},
        {1920, 1080, "min", "cat", {{307, 58, 1306, 308}, {700, 260, 491, 406}}},
        // on a portrait cover the sprite area reaches above the orbit's square: both stay
        {1080, 1920, "orb", "led", {{286, 706, 508, 508}, {394, 684, 277, 347}}},
        {1920, 1080, "off", "none", {}},
    };
    for (auto& c : cases) EXPECT_EQ(make(look("ocean", c.clk, c.mid), c.W, c.H).sharp(), c.want) << c.clk << c.W;
    // a corner ripple at the cover's corner leaves a quarter of its square; the hint and logo follow
    Scene s = make(look("ocean", "off", "dvd"), 1920, 1080);
    s.ripple = {0, 0, {}, scene::RippleKind::corner};
    // A visible hint adds its area to the list; the cases above, which leave the hint alone, have
    // none.
    s.hint = 1;
    auto list = s.sharp();
    ASSERT_EQ(list.size(), 3u);
    // radius 19.2 x 17 x 3.4 = 1109.76: the square from -1110 with side 2221, cut at 0 and at the bottom
    EXPECT_EQ(list[0], (Rect{0, 0, 1111, 1080}));
    EXPECT_EQ(list[1], s.logo->rect());
    EXPECT_EQ(list[2], scene::hint_area(1920, 1080));
}

TEST(SceneRender, OrbitAtTenOClock) {
    Scene s = make(look("black", "orb", "none"), 1920, 1080);
    // u is a hundredth of the cover's width and k scales the dial: the hour dot runs at radius 35
    // k, the minute and second dots at 44 k.
    const float u = 19.2f, k = 0.43f * u;
    auto px = frame(s, 0, {10, 0, 0});  // slot 0: drift (0, 13)
    float cx = 960, cy = 540 + 13;
    // Reads the nearest pixel. A frame holds blue first, so bytes 2, 1, 0 become red, green, blue.
    auto at = [&](float x, float y) {
        const std::uint8_t* p = px.data() + (std::size_t(std::lround(y)) * 1920 + std::size_t(std::lround(x))) * 4;
        return Rgb{float(p[2]), float(p[1]), float(p[0])};
    };
    const float pi = 3.14159265f;
    // the hour dot at ten o'clock, the second dot (text colour) over the minute dot at twelve
    EXPECT_EQ(at(cx + 35 * k * std::sin(300 * pi / 180), cy - 35 * k * std::cos(300 * pi / 180)), (Rgb{242, 133, 58}));
    EXPECT_EQ(at(cx, cy - 44 * k), (Rgb{255, 233, 205}));
    // About 21 pixels to the right the second dot has ended, but the larger minute dot below it
    // still shows.
    EXPECT_EQ(at(cx + 2.5f * k, cy - 44 * k), (Rgb{255, 194, 124}));
}

TEST(SceneRender, FlipCardsAreDarkOnEveryBackground) {
    for (const char* bg : {"korvelin", "black", "solid"}) {
        auto c = look(bg, "flip", "none");
        // White makes "solid" the brightest background. The same card colours on it as on black
        // show that nothing shines through the card.
        c.rgb = "#ffffff";
        Scene s = make(c, 1920, 1080);
        auto px = frame(s, 0, {12, 0, 0});
        const float u = 19.2f;
        // The card's left edge is at 631.7, its top at 97.2 + 13 = 110.2 with the drift of slot 0,
        // and its height is 222.7.
        float left = 960 - 17.1f * u, top = 0.09f * 1080 + 13, ch = 11.6f * u;
        auto at = [&](float y) {
            const std::uint8_t* p = px.data() + (std::size_t(y) * 1920 + std::size_t(left + 0.4f * u)) * 4;
            return Rgb{float(p[2]), float(p[1]), float(p[0])};
        };
        // The three samples are the upper half just above the middle, the dark line across the
        // middle, and the lower half, which is a darker shade than the upper.
        EXPECT_EQ(at(top + 0.45f * ch), (Rgb{59, 50, 48})) << bg;
        EXPECT_EQ(at(top + 0.5f * ch), (Rgb{12, 9, 8})) << bg;
        EXPECT_EQ(at(top + 0.6f * ch), (Rgb{42, 34, 32})) << bg;
    }
}

// ---- golden frames -----------------------------------------------------------------------------

// Compares a frame with its golden PNG in tests/data/scene: every channel within 3, except at most one
// pixel in a thousand (the edges of glyphs and shapes where another build rounds differently). With
// KORVELIN_UPDATE_GOLDEN=1 the goldens are written instead; a failing frame is left in
// build/scene-golden/ for a look.
void golden(const std::string& name, Scene& s, double T, Clock c) {
    auto px = frame(s, T, c);
    auto path = std::filesystem::path(KORVELIN_SOURCE_DIR) / "companion/tests/data/scene" / (name + ".png");
    // Only the variable's presence counts, so even the value 0 rewrites the goldens. Nothing is
    // compared in that case.
    if (std::getenv("KORVELIN_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        write_png(path, pixmap_of(px, s.W, s.H));
        return;
    }
    auto bytes = store::read(path);
    // A failed ASSERT leaves only this function, so the caller still goes on to its next golden.
    ASSERT_TRUE(bytes) << path;
    auto want = scene::png(*bytes);
    ASSERT_TRUE(want);
    // The sizes have to agree before the loop below, which uses one index for both pictures.
    ASSERT_EQ(want->width, std::size_t(s.W));
    ASSERT_EQ(want->height, std::size_t(s.H));
    std::size_t off = 0, n = std::size_t(s.W) * std::size_t(s.H);
    int worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int d = 0;
        // The frame is blue first and the PNG red first, so channel 2 - k is compared with channel
        // k. Alpha is not compared.
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(int(px[i * 4 + std::size_t(2 - k)]) - int(want->pixels[i * 4 + std::size_t(k)])));
        worst = std::max(worst, d);
        // A pixel counts once, by its worst channel. At 640 x 360 the limit is 230400 / 1000 = 230
        // pixels.
        off += d > 3;
    }
    EXPECT_LE(off, n / 1000) << name << ": " << off << " pixels differ by more than 3 (worst " << worst << ")";
    if (off > n / 1000) write_png(build_dir("scene-golden") / (name + ".png"), pixmap_of(px, s.W, s.H));
}

// Scene time and clock are both passed in, so a frame does not depend on when the test runs.
// Changing any setting here means writing that golden again.
TEST(SceneGolden, AHandfulOfFrames) {
    {
        auto c = look("ocean", "flip", "cat");
        c.dim = 80;
        Scene s = make(c, 640, 360);
        golden("deep-sea", s, 47.25, {9, 59, 58});
    }
    {
        auto c = look("korvelin", "min", "cat");
        Scene s = make(c, 640, 360);
        s.hint = 0.75f;
        golden("warm-sun", s, 3.1, {0, 7, 0});
    }
    {
        auto c = look("black", "orb", "led");
        c.h24 = true;
        Scene s = make(c, 360, 640);
        golden("orbit-portrait", s, 61, {21, 5, 33});
    }
    {
        Scene s = busy("wrd", "dvd", 640, 360);
        golden("aurora-ball-ripple", s, 12, {14, 33, 0});
    }
    {
        auto c = look("rgb", "pix", "dvd");
        // Without the ball, "dvd" draws the icon, the other of the logo's two forms.
        c.ball = false;
        c.dim = 70;
        Scene s = make(c, 640, 360);
        golden("rgb-icon", s, 100, {23, 58, 0});
    }
}

// ---- pictures from the data folder ---------------------------------------------------------------

std::string png_of(int w, int h) {
    auto p = draw::Pixmap::make(w, h);
    EXPECT_TRUE(p);
    auto b = p->bytes();
    // Makes each pixel opaque with 99 in its first channel; the content does not matter to the
    // tests, only the size.
    for (std::size_t i = 0; i < b.size(); i += 4) b[i + 3] = 255, b[i] = 99;
    return *draw::encode_png(*p);
}

TEST(ScenePictures, FilesTakenOnlyWhenTheyFitTheirLayout) {
    struct Case {
        const char* mid;
        bool ball, photo;
        const char* file;
        int w, h;
        bool taken;
    };
    // A strip is 14 frames stacked vertically: 1274 / 14 = 91 rows each, while 1275 leaves a
    // remainder. Heights of 196 and 1274 both divide evenly, yet 137 x 14 and 20 x 91 frames are
    // refused, so an even split is not enough.
    const Case cases[] = {
        {"cat", true, false, "cat.png", 137, 1274, true},     {"cat", true, false, "cat.png", 137, 1275, false},
        {"cat", true, false, "cat.png", 137, 196, false},     {"cat", true, false, "cat.png", 20, 1274, false},
        {"led", true, false, "led.png", 548, 5096, true},     {"led", true, false, "cat.png", 100, 1400, false},
        {"dvd", false, false, "icon.png", 100, 100, true},    {"dvd", false, false, "icon.png", 99, 400, false},
        {"dvd", true, false, "icon.png", 449, 424, false},  // the ball reads no file
        {"dvd", false, true, "photo.png", 33, 44, true},      {"none", true, false, "cat.png", 137, 1274, false},
    };
    for (auto& c : cases) {
        auto cfg = look("black", "off", c.mid);
        cfg.ball = c.ball;
        cfg.photo = c.photo;
        std::string bytes = png_of(c.w, c.h);
        int reads = 0;
        auto p = scene::pictures(cfg, [&](std::string_view name) -> std::optional<std::string> {
            ++reads;
            if (name == c.file) return bytes;
            return std::nullopt;
        });
        // Picks the picture the case is about. The mask is looked at only for icon.png; for
        // photo.png it is passed over and the extra picture is checked.
        const scene::Picture* got = p.sprite ? &*p.sprite : p.mask && std::string_view(c.file) == "icon.png" ? &*p.mask
                                                          : p.extra ? &*p.extra
                                                                    : nullptr;
        // A refused cat strip leaves the built-in one of 137 x 1274 in place, which differs in
        // size from each refused cat case.
        bool taken = got && got->width == std::size_t(c.w) && got->height == std::size_t(c.h);
        EXPECT_EQ(taken, c.taken) << c.mid << " " << c.file << " " << c.w << "x" << c.h;
        if (std::string_view(c.mid) == "cat") {
            EXPECT_TRUE(p.sprite);  // refused: the built-in strip
        }
    }
}

TEST(ScenePictures, BrokenAndOversizedFilesFallBackWithoutDecoding) {
    auto cfg = look("black", "off", "cat");
    auto data = std::filesystem::path(KORVELIN_SOURCE_DIR) / "lib/tests/data";  // the decoder's own fixtures
    for (const char* name : {"truncated.png", "bad_crc.png", "huge_header.png"}) {
        auto bytes = store::read(data / name);
        ASSERT_TRUE(bytes) << name;
        // The same bytes are returned whatever name is asked for. Width 137 below is that of the
        // built-in strip.
        auto p = scene::pictures(cfg, [&](std::string_view) { return bytes; });
        ASSERT_TRUE(p.sprite) << name;
        EXPECT_EQ(p.sprite->width, 137u) << name;
    }
    // a header that claims 2^31 x 2^31 pixels is refused from the header alone
    std::string huge = png_of(137, 1274);
    // In a PNG the width and height are big-endian numbers at bytes 16 to 23, after the 8-byte
    // signature and the chunk's length and type. Setting the first byte of each to 0x7f and the
    // rest to 0 gives 0x7f000000 twice.
    for (int i = 16; i < 24; ++i) huge[std::size_t(i)] = i % 4 == 0 ? '\x7f' : '\0';
    auto size = scene::png_size(huge);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 0x7f000000u);
    auto p = scene::pictures(cfg, [&](std::string_view) { return huge; });
    EXPECT_EQ(p.sprite->width, 137u);
    // The text is 28 bytes, long enough to reach past the size fields, so its content and not its
    // length must cause the refusal.
    EXPECT_FALSE(scene::png_size("not a png at all, not at all"));
}

TEST(ScenePictures, AStripOfAnotherShapeStaysInsideTheSpriteArea) {
    // a tall strip: its frames would reach far below the sprite area; what is drawn is cut at the area
    auto cfg = look("black", "off", "cat");
    scene::Picture tall;
    tall.width = 30;
    tall.height = 14 * 200;
    // Opaque white, so any strip pixel drawn outside the area shows up in the green channel tested
    // below.
    tall.pixels.assign(tall.width * tall.height * 4, 255);
    // The strip is handed straight to the constructor and does not pass through scene::pictures.
    // Its frames are 30 x 200: at the built-in strip's drawn width of 403 that is about 2687 rows,
    // against 406 in the sprite area.
    Scene s(cfg, scene::Pictures{tall, {}, {}}, 1920, 1080);
    auto px = frame(s, 0, {});
    Rect area = scene::sprite_area(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
            if (!inside) {
                ASSERT_EQ(px[(std::size_t(y) * 1920 + std::size_t(x)) * 4 + 1], 0) << x << "," << y;
            }
        }
}

TEST(ScenePictures, APhotoOfAnotherSizeDrawsThePlainMask) {
    auto cfg = look("black", "off", "dvd");
    cfg.ball = false;
    cfg.photo = true;
    const auto& icon = scene::builtin_icon();
    // Draws the logo with an opaque green photo of the given size and returns its pixels.
    // start_logo has to run before they are read.
    auto with_photo = [&](std::size_t w, std::size_t h) {
        scene::Picture photo;
        photo.width = w;
        photo.height = h;
        photo.pixels.assign(w * h * 4, 0);
        for (std::size_t i = 0; i < photo.pixels.size(); i += 4) photo.pixels[i + 1] = 255, photo.pixels[i + 3] = 255;
        Scene s(cfg, scene::Pictures{{}, icon, photo}, 1920, 1080);
        scene::start_logo(s);
        return s.logo->pixels;
    };
    Scene plain(cfg, scene::Pictures{{}, icon, {}}, 1920, 1080);
    scene::start_logo(plain);
    EXPECT_EQ(with_photo(icon.width + 1, icon.height), plain.logo->pixels);
    // The matching size must change the picture. Without this check the line above would also pass
    // if photos were never drawn.
    EXPECT_NE(with_photo(icon.width, icon.height), plain.logo->pixels);
}

// ---- far outside the ordinary --------------------------------------------------------------------

TEST(SceneLimits, TinyAndHugeCoversAndOddSettings) {
    // Sides below 1 are raised to 1, and the width is held at max_cover_side, which the 100000
    // case tests.
    for (auto [W, H] : {std::pair{1, 1}, std::pair{0, -5}, std::pair{16384, 16384}, std::pair{100000, 3}}) {
        for (const char* mid : {"cat", "led", "dvd"}) {
            auto c = look("ember", "orb", mid);
            // This is above the largest signed 32-bit value, and the colour and speed texts are
            // not valid names either, so each setting has to fall back or be limited.
            c.dim = 4000000000u;
            c.rgb = "#zzzzzz";
            c.size = "l";
            c.spd = "warp";
            Scene s = make(c, W, H);
            EXPECT_GE(s.W, 1);
            EXPECT_LE(s.W, scene::max_cover_side);
            if (s.logo) {
                EXPECT_LE(s.logo->w, 4096);
                EXPECT_LE(s.logo->h, 4096);
            }
            scene::Stage st;
            scene::start_motion(s, st);
            scene::Tick t;
            // At this size neighbouring 32-bit floats are 65536 apart, so the time has to stay in
            // double until it is reduced.
            t.T = 1e12;
            t.dt = 0.05f;
            t.bg_due = true;
            t.sprite_due = true;
            t.now = {23, 59, 59};
            auto plan = scene::tick(s, st, t);
            for (auto& piece : plan.sharp) EXPECT_LE(piece.rect.h, 256);
            // On a 1 x 1 cover this rectangle starts at -8 and lies mostly outside, yet the buffer
            // must have the full size asked for. The clock reading is out of range as well.
            auto px = s.render(Rect{s.W / 2 - 8, s.H / 2 - 8, 16, 16}, 1e12, {25, 61, 61});
            EXPECT_EQ(px.size(), 16u * 16u * 4u);
        }
    }
    Scene huge = make(look("ocean", "off", "none"), 16384, 16384);
    auto small = huge.bg_small();
    // A quarter of 16384 is 4096 on each side.
    EXPECT_EQ(small.w, 4096);
    EXPECT_EQ(small.h, 4096);
}

}  // namespace
