// The scene's numbers as tables: areas and clock rectangles, drift, sprite frames and sizes, the text
// colour, the colour text, the clock's texts at boundary times, the bounce at the edges with its colour
// changes, the logo's size, the ripple, the hint schedule, paint bands, and what a tick invalidates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <numbers>

#include "companion/src/scene/clock.h"
#include "companion/tests/scene_support.h"

namespace {

using namespace scene_test;
using scene::Bounce;
using scene::Rgb;

TEST(SceneAreas, OnLandscapePortraitAndTinyCovers) {
    struct Case {
        int W, H;
        Rect sprite, hint, band, orb;
    };
    const Case cases[] = {
        // the hint area's worked numbers: u is a 32-bit float (19.2000008), the rest in double
        {1920, 1080, {700, 260, 491, 406}, {575, 964, 770, 98}, {307, 58, 1306, 308}, {508, 88, 903, 903}},
        {1080, 1920, {394, 684, 277, 347}, {323, 1855, 434, 56}, {172, 151, 735, 173}, {286, 706, 508, 508}},
        {3840, 2160, {1401, 520, 981, 810}, {1151, 1929, 1538, 194}, {614, 117, 2612, 615}, {1017, 177, 1805, 1805}},
        {1, 1, {0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(scene::sprite_area(c.W, c.H), c.sprite) << c.W << "x" << c.H;
        EXPECT_EQ(scene::hint_area(c.W, c.H), c.hint) << c.W << "x" << c.H;
        EXPECT_EQ(scene::clock_rect("min", c.W, c.H), c.band) << c.W << "x" << c.H;
        EXPECT_EQ(scene::clock_rect("orb", c.W, c.H), c.orb) << c.W << "x" << c.H;
    }
    EXPECT_FALSE(scene::clock_rect("off", 1920, 1080));
    // a style the faces do not know still has the band (and draws nothing in it)
    EXPECT_EQ(scene::clock_rect("xyz", 1920, 1080), scene::clock_rect("flip", 1920, 1080));
    EXPECT_EQ(scene::ripple_area(100.5f, 50, 10.2), (Rect{90, 39, 22, 22}));
}

TEST(SceneAreas, SaturatingConversions) {
    EXPECT_EQ(scene::sat(std::nan("")), 0);
    EXPECT_EQ(scene::sat(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(scene::sat(-1e20), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(scene::sat(-2.7), -2);
    EXPECT_EQ(scene::round_sat(2.5), 3);
    EXPECT_EQ(scene::round_sat(-2.5), -3);
}

TEST(SceneDrift, SlotsEveryTwentySeconds) {
    struct Case {
        double T;
        int W;
        scene::Drift d;
    };
    const Case cases[] = {
        {0, 1920, {0, 13}}, {19.99, 1920, {0, 13}}, {20, 1920, {14, -2}}, {39.9, 1920, {14, -2}}, {0, 600, {0, 4}},
    };
    for (auto& c : cases) EXPECT_EQ(scene::drift(scene::drift_slot(c.T), c.W), c.d) << c.T;
    EXPECT_EQ(scene::drift_slot(-5), 0u);
    EXPECT_EQ(scene::drift_slot(std::nan("")), 0u);
}

TEST(SceneSprite, FramesAndSize) {
    const double pi = std::numbers::pi;
    EXPECT_EQ(Scene::sprite_frame(0), 0);
    EXPECT_EQ(Scene::sprite_frame(pi / 1.7), 13);
    EXPECT_EQ(Scene::sprite_frame(2 * pi / 1.7), 0);
    EXPECT_EQ(Scene::sprite_frame(pi / 1.7 / 2), 7);  // halfway through the breath (6.5 rounds up)
    auto cat = scene::builtin_cat();
    ASSERT_EQ(cat.width, 137u);
    ASSERT_EQ(cat.height, 1274u);
    auto size = Scene::sprite_size(1920, cat);
    EXPECT_EQ(size.w, 403);
    EXPECT_EQ(size.h, 268);
    auto led = scene::builtin_led();
    ASSERT_EQ(led.width, 548u);
    ASSERT_EQ(led.height, 5096u);
    EXPECT_EQ(Scene::sprite_size(1920, led).h, 268);
}

TEST(SceneTextColour, BrightnessFromTheColourDrawn) {
    struct Case {
        const char* bg;
        const char* rgb;
        std::uint32_t dim;
        bool bright;
    };
    const Case cases[] = {
        {"korvelin", "#ff7a1a", 100, true},  {"korvelin", "#ff7a1a", 61, true},  // 135.45
        {"korvelin", "#ff7a1a", 60, false},                                       // 133.2
        {"korvelin", "#ff7a1a", 250, true},  {"solid", "#ffffff", 100, true},   {"solid", "#808080", 100, false},
        // the background is drawn at most at full brightness: grey 96 stays dark whatever dim says
        {"solid", "#606060", 250, false},
        // a red channel above 255 (a 7-byte text without "#") is drawn as 255
        {"solid", "fffffff", 100, true},     {"ocean", "#ffffff", 100, false},  {"black", "#ffffff", 100, false},
    };
    for (auto& c : cases) {
        auto cfg = look(c.bg, "off", "none");
        cfg.rgb = c.rgb;
        cfg.dim = c.dim;
        Scene s(cfg, {}, 64, 36);
        EXPECT_EQ(s.bright(), c.bright) << c.bg << " " << c.rgb << " " << c.dim;
        EXPECT_EQ(s.text_colour(), c.bright ? (Rgb{59, 33, 20}) : (Rgb{255, 233, 205}));
    }
}

TEST(SceneColour, TextsThatAreAndAreNotColours) {
    struct Case {
        const char* text;
        Rgb want;
    };
    const Case cases[] = {
        {"#ff7a1a", {255, 122, 26}}, {"#3A6EA5", {58, 110, 165}}, {"ff7a1a", {255, 122, 26}},
        {"#ff7a1", {255, 122, 26}},  {"#ff7a1g", {255, 122, 26}}, {"#ff7a1a ", {255, 122, 26}},
        {"##ff7a1", {15, 247, 161}}, {"#+7a1ab", {7, 161, 171}},  {"#-7a1ab", {255, 122, 26}},
        {"#+", {255, 122, 26}},      {"", {255, 122, 26}},        {"1234567", {291, 69, 103}},
        {"#######", {255, 122, 26}},
    };
    for (auto& c : cases) EXPECT_EQ(scene::hex(c.text), c.want) << c.text;
}

TEST(SceneClock, TextsAtBoundaryTimes) {
    struct Case {
        Clock c;
        bool h24;
        const char* time;
        const char* flip;
        const char* words;
    };
    const Case cases[] = {
        {{9, 59, 59}, false, "9:59", "0959", "ten o'clock"},
        {{10, 0, 0}, false, "10:00", "1000", "ten o'clock"},
        {{9, 5, 0}, false, "9:05", "0905", "five past nine"},
        {{0, 7, 0}, false, "12:07", "1207", "five past twelve"},
        {{0, 7, 0}, true, "0:07", "0007", "five past twelve"},
        {{12, 59, 59}, false, "12:59", "1259", "one o'clock"},
        {{13, 0, 0}, false, "1:00", "0100", "one o'clock"},
        {{13, 0, 0}, true, "13:00", "1300", "one o'clock"},
        {{21, 5, 0}, true, "21:05", "2105", "five past nine"},
        {{23, 59, 59}, true, "23:59", "2359", "twelve o'clock"},
        {{0, 0, 0}, false, "12:00", "1200", "twelve o'clock"},
        {{0, 0, 0}, true, "0:00", "0000", "twelve o'clock"},
        {{14, 33, 0}, false, "2:33", "0233", "twenty-five to three"},
        {{14, 32, 0}, false, "2:32", "0232", "half past two"},
        {{14, 58, 0}, false, "2:58", "0258", "three o'clock"},
        {{14, 2, 0}, false, "2:02", "0202", "two o'clock"},
        {{14, 3, 0}, false, "2:03", "0203", "five past two"},
        {{23, 58, 0}, false, "11:58", "1158", "twelve o'clock"},
        {{0, 10, 0}, false, "12:10", "1210", "ten past twelve"},
        {{6, 45, 0}, false, "6:45", "0645", "quarter to seven"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(scene::time_text(c.c, c.h24), c.time) << c.c.hour << ":" << c.c.minute;
        auto f = scene::flip_digits(c.c, c.h24);
        EXPECT_EQ(std::string(f.begin(), f.end()), c.flip) << c.c.hour << ":" << c.c.minute;
        EXPECT_EQ(scene::words(c.c), c.words) << c.c.hour << ":" << c.c.minute;
    }
}

// One step of a bounce that starts at (x, y) moving (dx, dy) on a 1920 x 1080 cover with a 262 x 238
// box, for a time short enough to move less than a pixel.
Bounce::Step nudge(Bounce& b, float x, float y, float dx, float dy, float dt = 0.001f) {
    b.x = x;
    b.y = y;
    b.dx = dx;
    b.dy = dy;
    return b.step(dt, "classic", 1920, 1080, 262, 238);
}

TEST(SceneBounce, HitsAtEdgesAndCorners) {
    const float fw = 1920 - 262, fh = 1080 - 238;
    struct Case {
        const char* what;
        float x, y, dx, dy;
        Bounce::Event event;
        float px, py;  // the ripple's centre
        float ndx, ndy;
    };
    const Case cases[] = {
        {"left edge, 10 px below the top: a corner (10 < 12.96)", 0, 10 / fh, -1, 1, Bounce::corner, 0, 10, 1, 1},
        {"left edge, 14 px below the top: an edge", 0, 14 / fh, -1, 1, Bounce::edge, 0, 14 + 119, 1, 1},
        {"top edge, 15 px from the left: a corner (15 < 15.36)", 15 / fw, 0, -1, -1, Bounce::corner, 15, 0, -1, 1},
        {"top edge, 17 px from the left: an edge", 17 / fw, 0, -1, -1, Bounce::edge, 17 + 131, 0, -1, 1},
        {"right edge in the middle", 1, 0.5f, 1, 1, Bounce::edge, fw + 262, 0.5f * fh + 119, -1, 1},
        {"bottom edge near the right: a corner", 1 - 10 / fw, 1, 1, 1, Bounce::corner, fw - 10 + 262, fh + 238, 1, -1},
        {"both edges at once", 1, 1, 1, 1, Bounce::corner, fw + 262, fh + 238, -1, -1},
    };
    for (auto& c : cases) {
        Bounce b;
        auto s = nudge(b, c.x, c.y, c.dx, c.dy);
        EXPECT_EQ(s.event, c.event) << c.what;
        EXPECT_NEAR(s.px, c.px, 1.5) << c.what;
        EXPECT_NEAR(s.py, c.py, 1.5) << c.what;
        EXPECT_EQ(b.dx, c.ndx) << c.what;
        EXPECT_EQ(b.dy, c.ndy) << c.what;
        EXPECT_EQ(b.hits, 1u) << c.what;
        EXPECT_EQ(b.corners, c.event == Bounce::corner ? 1u : 0u) << c.what;
        EXPECT_EQ(b.rainbow, c.event == Bounce::corner ? 4 : 0) << c.what;
    }
}

TEST(SceneBounce, ABoxRestingOnAnEdgeIsNotHitAgain) {
    Bounce b;
    auto first = nudge(b, 0, 0.5f, -1, 1);
    EXPECT_EQ(first.event, Bounce::edge);
    // a tick with no time (the clock went back) and one too short to leave the edge in 32-bit floats
    EXPECT_EQ(b.step(0, "classic", 1920, 1080, 262, 238).event, Bounce::nothing);
    b.x = 0;
    EXPECT_EQ(b.step(1e-9f, "classic", 1920, 1080, 262, 238).event, Bounce::nothing);
    EXPECT_EQ(b.hits, 1u);
    // beyond an edge it is clamped back onto it
    b.x = -0.5f;
    b.dx = 1;
    b.step(0, "classic", 1920, 1080, 262, 238);
    EXPECT_EQ(b.x, 0);
}

TEST(SceneBounce, SpeedsAndTheLateTick) {
    struct Case {
        const char* spd;
        float px_per_s;  // horizontal, before the division by the free space
    };
    const Case cases[] = {{"calm", 0.085f * 1920 * 0.8f}, {"classic", 230.4f}, {"fast", 0.25f * 1920 * 0.8f}, {"Fast", 230.4f}};
    for (auto& c : cases) {
        Bounce b;
        b.step(0.05f, c.spd, 1920, 1080, 262, 238);
        EXPECT_NEAR((b.x - 0.2f) * (1920 - 262), c.px_per_s * 0.05f, 0.01) << c.spd;
    }
    Bounce b;
    b.step(0.1f, "classic", 1920, 1080, 262, 238);
    EXPECT_NEAR((b.y - 0.3f) * (1080 - 238), 17.28, 0.01);  // 172.8 px a second vertically
}

TEST(SceneBounce, ColourAtEveryHit) {
    Bounce icon;
    for (int i = 0; i < 9; ++i) {
        icon.x = 1;
        icon.dx = 1;
        icon.step(0.001f, "classic", 1920, 1080, 262, 238);
    }
    EXPECT_EQ(icon.hits, 9u);
    EXPECT_EQ(scene::logo_colour(icon), scene::icon_colours[1]);

    // a corner hit: the rainbow starts at hue 880 mod 360 = 160 and recolours every 0.07 s or so
    Bounce r;
    nudge(r, 1, 1, 1, 1);
    auto c = scene::logo_colour(r);
    EXPECT_NEAR(c.r, 61.2, 0.2);
    EXPECT_NEAR(c.g, 255, 0.2);
    EXPECT_NEAR(c.b, 190.4, 0.2);
    int recolours = 0;
    for (int i = 0; i < 50; ++i) recolours += r.step(0.02f, "classic", 1920, 1080, 262, 238).event == Bounce::recolour;
    EXPECT_GE(recolours, 11);  // 1 s of rainbow: a recolour every fourth 20 ms step
    EXPECT_LE(recolours, 13);

    // the ball blends from the previous colour over 0.4 s, only once no rainbow runs
    Bounce ball;
    ball.ball = true;
    nudge(ball, 1, 0.5f, 1, 1);
    EXPECT_EQ(ball.blend, 0);
    EXPECT_EQ(scene::logo_colour(ball), scene::ball_colours[0]);
    ball.step(0.2f, "classic", 1920, 1080, 262, 238);
    auto mid = scene::logo_colour(ball);
    EXPECT_NEAR(mid.r, (242 + 255) / 2.0, 1);  // halfway: smoothstep(0.5) = 0.5
    ball.step(0.3f, "classic", 1920, 1080, 262, 238);
    EXPECT_EQ(scene::logo_colour(ball), scene::ball_colours[1]);
}

TEST(SceneLogo, SizesFromTheMaskAndTheSettings) {
    struct Case {
        int W, H;
        const char* size;
        bool text;
        float w, h;
        int pw, ph;
    };
    const Case cases[] = {
        {1920, 1080, "m", false, 262.35f, 237.6f, 445, 420},
        {1920, 1080, "m", true, 162.66f, 147.31f, 276, 260},
        {1920, 1080, "s", false, 178.88f, 162, 303, 286},
        {1080, 1920, "l", false, 540, 489.06f, 915, 864},  // limited by the width
    };
    for (auto& c : cases) {
        auto cfg = look("black", "off", "dvd");
        cfg.ball = false;
        cfg.size = c.size;
        cfg.text = c.text;
        Scene s = make(cfg, c.W, c.H);
        auto m = scene::start_logo(s);
        EXPECT_NEAR(m.w, c.w, 0.05) << c.W << " " << c.size;
        EXPECT_NEAR(m.h, c.h, 0.05) << c.W << " " << c.size;
        ASSERT_TRUE(s.logo);
        EXPECT_EQ(s.logo->w, c.pw) << c.W << " " << c.size;
        EXPECT_EQ(s.logo->h, c.ph) << c.W << " " << c.size;
        // placed with the mask's margin sticking out: x = round(0.2 (W - w) - 0.38333 h)
        EXPECT_EQ(s.logo->x, scene::round_sat(0.2f * (float(c.W) - m.w) - 0.38333f * m.h));
    }
}

TEST(SceneTick, TheLogoAndItsRipple) {
    auto cfg = look("black", "off", "dvd");
    Scene s = make(cfg, 1920, 1080);
    scene::Stage st;
    scene::start_motion(s, st);
    ASSERT_TRUE(st.motion);
    scene::Tick t;
    t.dt = 0;
    // no time, no event: nothing moves and nothing is invalidated
    EXPECT_TRUE(scene::tick(s, st, t).invalid.empty());
    t.dt = 0.033f;
    auto p = scene::tick(s, st, t);
    ASSERT_EQ(p.invalid.size(), 1u);  // the old and the new place of the logo, united
    EXPECT_TRUE(scene::contains(p.invalid[0], s.logo->rect()));
    // send it into the right edge: an edge ripple, its square invalidated every tick for 0.52 s
    st.motion->bounce.x = 0.999f;
    p = scene::tick(s, st, t);
    ASSERT_EQ(s.ripple.kind, scene::RippleKind::edge);
    float R = 19.2f * 17 * 1.1f;
    ASSERT_TRUE(st.ripple_rect);
    EXPECT_EQ(st.ripple_rect->w, std::int32_t(std::ceil(2 * R)) + 1);
    EXPECT_EQ(s.ripple.colour, scene::ball_colours[1]);
    int ticks = 1;
    while (s.ripple.kind != scene::RippleKind::none && ticks < 100) {
        scene::tick(s, st, t);
        ++ticks;
    }
    EXPECT_EQ(ticks, 16);  // 0.52 s / 0.033 s, rounded up
    // dt is limited to 0.1 s
    float x0 = st.motion->bounce.x;
    t.dt = 5;
    scene::tick(s, st, t);
    EXPECT_NEAR((x0 - st.motion->bounce.x) * (1920 - st.motion->w), 0.15f * 1920 * 0.1f * 0.8f, 0.05);
}

TEST(SceneTick, WhatEachTickRepaints) {
    struct Case {
        const char* what;
        const char* bg;
        const char* clk;
        const char* mid;
        Clock last, now;
        bool slot, sprite_due, bg_due;
        std::vector<Rect> invalid;
        bool background;
    };
    const Rect band{307, 58, 1306, 308}, orb{508, 88, 903, 903}, sprite{700, 260, 491, 406};
    const Case cases[] = {
        {"09:59:59 to 10:00:00 repaints the clock", "black", "min", "none", {9, 59, 59}, {10, 0, 0}, false, false, false, {band}, false},
        {"a second passes: nothing", "black", "min", "none", {10, 0, 0}, {10, 0, 1}, false, false, false, {}, false},
        {"the orbit repaints every second", "black", "orb", "none", {10, 0, 0}, {10, 0, 1}, false, false, false, {orb}, false},
        {"a new drift slot repaints the clock", "black", "pix", "none", {10, 0, 0}, {10, 0, 1}, true, false, false, {band}, false},
        {"the sprite when it is due", "black", "off", "cat", {10, 0, 0}, {10, 0, 1}, false, true, false, {sprite}, false},
        {"solid is not animated", "solid", "off", "led", {10, 0, 0}, {10, 0, 1}, false, true, true, {sprite}, false},
        {"an animated background not due", "ocean", "min", "cat", {10, 0, 0}, {10, 1, 0}, false, true, false, {band}, false},
        {"an animated background due: stretched, the rest sharp", "ocean", "min", "cat", {10, 0, 0}, {10, 1, 0}, false, true, true, {}, true},
        {"no clock, no sprite", "black", "off", "none", {10, 0, 0}, {11, 0, 0}, true, true, true, {}, false},
    };
    for (auto& c : cases) {
        Scene s = make(look(c.bg, c.clk, c.mid), 1920, 1080);
        scene::Stage st;
        scene::Tick t;
        t.T = 30;
        t.last = c.last;
        t.now = c.now;
        t.slot_changed = c.slot;
        t.sprite_due = c.sprite_due;
        t.bg_due = c.bg_due;
        auto p = scene::tick(s, st, t);
        EXPECT_EQ(p.invalid, c.invalid) << c.what;
        EXPECT_EQ(p.background.has_value(), c.background) << c.what;
        if (c.background) {
            EXPECT_EQ(p.background->w, 480);
            EXPECT_EQ(p.background->h, 270);
            // the clock band and the sprite area, each in bands of at most 256 rows
            ASSERT_EQ(p.sharp.size(), 4u) << c.what;
            EXPECT_EQ(p.sharp[0].rect, (Rect{307, 58, 1306, 256}));
            EXPECT_EQ(p.sharp[1].rect, (Rect{307, 314, 1306, 52}));
            for (auto& piece : p.sharp)
                EXPECT_EQ(piece.pixels.size(), std::size_t(piece.rect.w) * std::size_t(piece.rect.h) * 4);
        }
    }
}

TEST(SceneTick, HintScheduleAndPaintBands) {
    struct Case {
        float t, opacity;
    };
    const Case cases[] = {{0, 0}, {0.5f, 0}, {0.7f, 0.5f}, {0.9f, 1}, {3, 1}, {5.5f, 1}, {5.8f, 0.5f}, {6.1f, 0}, {7, 0}};
    for (auto& c : cases) EXPECT_EQ(scene::hint_opacity(c.t), c.opacity) << c.t;
    Scene s = make(look("black", "off", "none"), 1920, 1080);
    EXPECT_EQ(scene::set_hint(s, 0.5f), (Rect{575, 964, 770, 98}));
    EXPECT_FALSE(scene::set_hint(s, 0.5f));

    auto bands = scene::paint_bands(Rect{-40, 10, 2000, 1000}, 1920, 1080);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0], (Rect{0, 10, 1920, 256}));
    EXPECT_EQ(bands[3], (Rect{0, 778, 1920, 232}));
    EXPECT_EQ(scene::paint_bands(Rect{0, -2000000000, 10, 2000000100}, 1920, 1080).size(), 1u);
    EXPECT_TRUE(scene::paint_bands(Rect{1920, 0, 10, 10}, 1920, 1080).empty());
}

}  // namespace

namespace {

// A screen kept as a cover window keeps it: painted whole once, then only where the ticks invalidate,
// always with the stage's time. After every tick it must equal the whole cover rendered afresh.
TEST(SceneTick, RepaintingOnlyWhatChangedKeepsTheScreenExact) {
    for (const char* mid : {"cat", "led"}) {
        Scene s = make(look("black", "min", mid), 960, 540);
        scene::Stage st;
        double T = 16.0;  // crosses the drift slot at 20 s
        st.T = T;
        auto screen = frame(s, st.T, {10, 0, 0});
        std::size_t repainted = 0, ticks = 0;
        for (; T < 23; T += 0.125, ++ticks) {
            scene::Tick t;
            t.T = T;
            t.dt = 0.125f;
            t.now = t.last = {10, 0, 0};
            t.slot_changed = scene::drift_slot(T) != scene::drift_slot(T - 0.125);
            t.sprite_due = true;
            auto plan = scene::tick(s, st, t);
            for (auto& r : plan.invalid) {
                auto px = s.render(r, st.T, t.now);
                for (int y = 0; y < r.h; ++y)
                    std::copy_n(px.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(r.w) * 4), std::size_t(r.w) * 4,
                                screen.begin() + std::ptrdiff_t((std::size_t(r.y + y) * 960 + std::size_t(r.x)) * 4));
                repainted += std::size_t(r.w) * std::size_t(r.h);
            }
            auto fresh = frame(s, st.T, t.now);
            if (screen != fresh) {
                int x0 = 960, y0 = 540, x1 = 0, y1 = 0;
                for (int y = 0; y < 540; ++y)
                    for (int x = 0; x < 960; ++x)
                        if (std::memcmp(&screen[(std::size_t(y) * 960 + std::size_t(x)) * 4], &fresh[(std::size_t(y) * 960 + std::size_t(x)) * 4], 4)) {
                            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                        }
                FAIL() << mid << " at T = " << T << ": differs in " << x0 << "," << y0 << " to " << x1 << "," << y1
                       << " (sprite at " << s.sprite_rect(T).x << "," << s.sprite_rect(T).y << ")";
            }
        }
        // far less than the sprite area every tick
        auto area = scene::sprite_area(960, 540);
        EXPECT_LT(repainted, ticks * std::size_t(area.w) * std::size_t(area.h) / 2) << mid;
    }
}

}  // namespace
