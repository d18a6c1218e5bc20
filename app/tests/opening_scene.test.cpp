// The opening animation's pure parts against the numbers they are built from: geometry, the fixed
// random values, particles, the sun, the ring, the hand-over overlay and morph, and the copy into the
// window's bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "app/src/opening/scene.h"
#include "lib/draw/raster.h"

namespace {

using namespace opening;

TEST(OpeningGeometry, SizesTheWindowByDpiAndCentresItOnTheWorkArea) {
    struct Case {
        unsigned dpi;
        os::Rect work;
        float u;
        int side;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {96, {0, 0, 1920, 1040}, 54, 335, 793, 353},
        {72, {0, 0, 1920, 1040}, 54, 335, 793, 353},  // below 97 counts as 96
        {0, {0, 0, 1920, 1040}, 54, 335, 793, 353},
        {144, {0, 0, 2560, 1400}, 81, 503, 1029, 449},  // 1028.5 and 448.5 round up
        {120, {0, 0, 1920, 1040}, 67.5f, 419, 751, 311},
        // left of the primary monitor: the centre truncates towards zero, and -1127.5 rounds away from it
        {96, {-1921, 0, 0, 1041}, 54, 335, -1128, 353},
    };
    for (auto& c : cases) {
        auto g = geometry(c.dpi, c.work);
        EXPECT_FLOAT_EQ(g.u, c.u) << c.dpi;
        EXPECT_EQ(g.side, c.side) << c.dpi;
        EXPECT_FLOAT_EQ(g.hs, c.side * 0.5f);
        EXPECT_EQ(g.x, c.x) << c.dpi << " " << c.work.left;
        EXPECT_EQ(g.y, c.y) << c.dpi << " " << c.work.left;
    }
}

TEST(OpeningParticles, RandomValuesAreTheFixedOnes) {
    EXPECT_EQ(rnd(0), 7684 / 65535.0f);
    auto p0 = randoms(0);
    for (float v : {p0.dur, p0.ang, p0.dist, p0.size, p0.rot}) EXPECT_EQ(v, 7684 / 65535.0f);
    auto p1 = randoms(1);
    EXPECT_EQ(p1.dur, 34073 / 65535.0f);
    EXPECT_EQ(p1.ang, 1768 / 65535.0f);
    EXPECT_EQ(p1.dist, 27130 / 65535.0f);
    EXPECT_EQ(p1.size, 7256 / 65535.0f);
    EXPECT_EQ(p1.rot, 37344 / 65535.0f);
    // the products wrap modulo 2^32
    EXPECT_EQ(randoms(21).ang, rnd(std::uint32_t(21u * 0x9E3779B9u)));
}

TEST(OpeningParticles, ColoursAndShapesRunInTheirOrder) {
    Geometry g;
    const int colours[] = {1, 0, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 8; ++i) {
        auto p = particle(i, 0.1f, g);
        EXPECT_EQ(p.colour, colours[i]) << i;
        EXPECT_EQ(p.shape, i % 4) << i;  // heart, star, paw, dot, heart, ...
    }
}

TEST(OpeningParticles, StartOutsideGrowAndFadeInThenFinishInTurn) {
    Geometry g;  // 96 DPI
    for (int i = 0; i < particle_count; ++i) {
        auto r = randoms(i);
        // at t = 0 every particle is at its outer position, with no size and no opacity yet
        auto p = particle(i, 0, g);
        float theta = 2.4f + 0.5f * r.ang + 2 * std::numbers::pi_v<float> * i / 22;
        float d = (1.9f + 0.8f * r.dist) * 54;
        ASSERT_TRUE(p.visible);
        EXPECT_NEAR(p.x, 167.5f + d * std::cos(theta), 1e-3) << i;
        EXPECT_NEAR(p.y, 167.5f + 0.92f * d * std::sin(theta), 1e-3) << i;
        EXPECT_EQ(p.scale, 0);
        EXPECT_EQ(p.alpha, 0);
        EXPECT_NEAR(p.spin, (r.rot - 0.5f) * 540, 1e-3);
        // each finishes after 0.5 + 0.034·i + 0.12·r_dur seconds, all by 1.334
        float end = 0.5f + 0.034f * i + 0.12f * r.dur;
        EXPECT_LE(end, 1.334f);
        EXPECT_TRUE(particle(i, end - 0.002f, g).visible) << i;
        EXPECT_FALSE(particle(i, end, g).visible) << i;
        EXPECT_FALSE(particle(i, 5, g).visible) << i;
    }
    // particle 0 at t = 0.06: progress 0.06 / 0.514, half of its opacity ramp, a third of its size ramp
    auto r0 = randoms(0);
    float p = 0.06f / (0.5f + 0.12f * r0.dur), e = 4 * p * p * p;
    auto q = particle(0, 0.06f, g);
    EXPECT_EQ(q.alpha, std::uint8_t(0.5f * 255));
    EXPECT_NEAR(q.scale, (1 - e * e * e) * (0.13f + 0.09f * r0.size) * 54 * (0.06f / 0.18f), 1e-4);
    // fading over the last fifth of the eased path: alpha (1 − 5(e − 0.8)) × 255, cut down
    for (float t : {0.45f, 0.48f, 0.5f}) {
        float pp = t / (0.5f + 0.12f * r0.dur), ee = ease(pp);
        auto f = particle(0, t, g);
        EXPECT_EQ(f.alpha, std::uint8_t(std::clamp(1 - 5 * std::max(0.0f, ee - 0.8f), 0.0f, 1.0f) * 255)) << t;
        EXPECT_LT(f.alpha, 255);
    }
}

TEST(OpeningSun, GrowsWithOvershootThenBreathes) {
    const float u = 54;
    EXPECT_EQ(sun(0, u).radius, 0);
    EXPECT_EQ(sun(0.42f, u).radius, 0);  // starts to grow here
    EXPECT_EQ(sun(0.42f, u).alpha, 0);
    EXPECT_NEAR(sun(0.5f, u).alpha, 5 * 0.08f / 0.85f, 1e-5);
    EXPECT_FLOAT_EQ(sun(0.59f, u).alpha, 1);  // fully opaque
    EXPECT_NEAR(sun(1.27f, u).radius, u, 1e-3);  // final size after overshooting
    float peak = 0;
    for (float t = 0.42f; t < 1.27f; t += 0.01f) peak = std::max(peak, sun(t, u).radius);
    EXPECT_GT(peak, 1.05f * u);
    EXPECT_LT(peak, 1.2f * u);
    EXPECT_NEAR(sun(1.3f, u).radius, u, 1e-3);
    for (float t : {1.5f, 2.0f, 4.0f, 11.0f})
        EXPECT_NEAR(sun(t, u).radius, u * (1 + 0.018f * std::sin((t - 1.3f) * 3.2f)), 1e-3) << t;
}

TEST(OpeningRing, RipplesOutwardsOnceAndFades) {
    const float u = 54;
    EXPECT_FALSE(ring(1.17f, u).visible);
    auto r0 = ring(1.18f, u);
    ASSERT_TRUE(r0.visible);
    EXPECT_NEAR(r0.radius, 1.05f * u, 0.01);
    EXPECT_NEAR(r0.width, 0.06f * u, 0.01);
    EXPECT_EQ(r0.alpha, 150);
    auto mid = ring(1.43f, u);  // a = 0.5
    EXPECT_NEAR(mid.radius, 1.4f * u, 0.01);
    EXPECT_NEAR(mid.width, 0.03f * u, 0.01);
    EXPECT_EQ(mid.alpha, 75);
    EXPECT_FALSE(ring(1.68f, u).visible);
    EXPECT_FALSE(ring(3, u).visible);
}

// The opaque run from (cx, cy) to the right, in pixels.
int opaque_run(const draw::Pixmap& p, int cx, int cy) {
    int n = 0;
    while (cx + n < p.width() && p.pixel(cx + n, cy).a >= 128) ++n;
    return n;
}

TEST(OpeningFrame, DrawsTheSunAtItsRadiusOverTheParticles) {
    Geometry g;
    auto s = draw::Pixmap::make(g.side, g.side);
    ASSERT_TRUE(s);
    draw_frame(*s, 0.42f, g);
    EXPECT_EQ(s->pixel(167, 167).a, 0);  // no sun yet
    draw_frame(*s, 1.27f, g);
    EXPECT_NEAR(opaque_run(*s, 167, 167), 54, 1.5);  // radius u; the ring lies beyond it
    EXPECT_EQ(s->pixel(167, 167).a, 255);
    draw_frame(*s, 0.0f, g);
    for (auto b : std::as_const(*s).bytes()) ASSERT_EQ(b, 0);  // nothing has size or opacity yet
    // the ring at t = 1.43: radius 75.6, width 1.6, alpha 75 of colour (255, 214, 160)
    draw_frame(*s, 1.43f, g);
    auto px = s->pixel(167 + 76, 167);
    EXPECT_GT(px.a, 30);
    EXPECT_LE(px.a, 76);
    EXPECT_EQ(s->pixel(167 + 80, 167).a, 0);
}

TEST(OpeningSun, DrawSunIsAnEmblemOfTheGivenRadiusAndAlpha) {
    auto s = draw::Pixmap::make(100, 100);
    draw_sun(*s, 50, 50, 0.4f, 1);  // below half a pixel: nothing
    for (auto b : std::as_const(*s).bytes()) ASSERT_EQ(b, 0);
    draw_sun(*s, 50, 50, 28, 1);  // design size: one design unit per pixel
    EXPECT_EQ(s->pixel(50, 50).a, 255);
    EXPECT_NEAR(opaque_run(*s, 50, 50), 28, 1);
    EXPECT_EQ(s->pixel(50, 80).a, 0);  // the wave stays inside the sphere
    // the upper left of the sphere is lighter (gradient centre and shine), the lower edge the wave's cream
    auto top = s->pixel(42, 36), mid = s->pixel(72, 50), wave = s->pixel(50, 72);
    EXPECT_GT(top.g, mid.g);
    EXPECT_GT(wave.b, 180);
    s->clear();
    draw_sun(*s, 50, 50, 28, 0.5f);
    EXPECT_NEAR(s->pixel(60, 50).a, 128, 1);
}

TEST(OpeningHandOver, OverlayFramesTheWindowWithAMargin) {
    auto o = overlay(100, 80, 1060, 750);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->m, 75);
    EXPECT_EQ(o->w, 1210);
    EXPECT_EQ(o->h, 900);
    EXPECT_EQ(o->x, 25);
    EXPECT_EQ(o->y, 5);
    auto k = overlay(-1920, 0, 1000, 600);  // 0.07 × 1000 is 70 in single precision
    ASSERT_TRUE(k);
    EXPECT_EQ(k->m, 70);
    EXPECT_EQ(k->x, -1990);
    EXPECT_EQ(k->w, 1140);
    for (auto bad : {overlay(0, 0, 1e9f, 600), overlay(NAN, 0, 100, 100), overlay(0, 0, -5, 100), overlay(0, 0, INFINITY, 100)})
        EXPECT_FALSE(bad);
}

TEST(OpeningHandOver, MorphRunsFromTheSunToTheWindow) {
    Circle start{60, 70, 20};
    Target target{15, 15, 200, 150};
    auto a0 = morph_shape(0, start, target);
    EXPECT_FLOAT_EQ(a0.x, 60);
    EXPECT_FLOAT_EQ(a0.y, 70);
    EXPECT_NEAR(a0.rx, 20, 1e-4);
    EXPECT_NEAR(a0.ry, 20, 1e-4);
    EXPECT_FLOAT_EQ(a0.n, 2);
    EXPECT_FLOAT_EQ(a0.wobble, 0);
    EXPECT_FLOAT_EQ(a0.sun, 1);
    auto a1 = morph_shape(1, start, target);
    EXPECT_FLOAT_EQ(a1.x, 115);
    EXPECT_FLOAT_EQ(a1.y, 90);
    EXPECT_NEAR(a1.rx, 100, 1e-4);
    EXPECT_NEAR(a1.ry, 75, 1e-4);
    EXPECT_FLOAT_EQ(a1.n, 60);
    EXPECT_FLOAT_EQ(a1.wobble, 0);
    EXPECT_FLOAT_EQ(a1.sun, 0);
    // on the way: the width overshoots, the height starts later, the shape wobbles early on
    float max_rx = 0;
    for (float a = 0; a <= 1; a += 0.01f) max_rx = std::max(max_rx, morph_shape(a, start, target).rx);
    EXPECT_GT(max_rx, 100.5f);
    auto early = morph_shape(0.05f, start, target);
    EXPECT_GT(early.rx - 20, early.ry - 20);
    EXPECT_GT(early.wobble, 0);
    EXPECT_FLOAT_EQ(morph_shape(0.68f, start, target).wobble, 0);
    EXPECT_FLOAT_EQ(morph_shape(0.38f, start, target).sun, 0);

    auto surface = draw::Pixmap::make(230, 180);
    ASSERT_TRUE(surface);
    // progress 0: the start circle (with the sun inside it)
    draw_morph(*surface, 0, 0, start, target);
    int area = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 230; ++x) area += surface->pixel(x, y).a;
    EXPECT_NEAR(area / 255.0, std::numbers::pi * 400, std::numbers::pi * 400 * 0.01);
    // progress 1: the target rectangle with slightly rounded corners, opaque, nothing outside
    draw_morph(*surface, 1, 0.9f, start, target);
    int inside = 0, outside = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 230; ++x) {
            bool in = x >= 15 && x < 215 && y >= 15 && y < 165;
            (in ? inside : outside) += surface->pixel(x, y).a >= 128;
        }
    EXPECT_GE(inside, 200 * 150 * 99 / 100);
    EXPECT_EQ(outside, 0);
    EXPECT_LT(surface->pixel(15, 15).a, 128);  // the corner is rounded off
    EXPECT_EQ(surface->pixel(115, 15).a, 255);
    // the paint: warm orange at the centre, pale cream at the edge
    auto c = surface->pixel(115, 90), edge = surface->pixel(20, 90);
    EXPECT_GT(c.r, 240);
    EXPECT_LT(c.b, 110);
    EXPECT_GT(edge.b, c.b + 40);
}

// The morph draws each frame over the previous one, writing only what changed: every frame of a run
// (forward at 60 Hz, then a step back) must equal the same frame drawn alone on a transparent bitmap,
// with the sun drawn anew each frame or scaled from its one drawing, and with the overlay clipped.
TEST(OpeningHandOver, EachFrameOverThePreviousEqualsTheFrameDrawnAlone) {
    Circle start{115, 90, 20};
    Target target{15, 15, 200, 150};
    struct Case {
        const char* name;
        float sun;
        std::optional<draw::Box> clip;
    };
    for (auto c : {Case{"sun drawn each frame", 0, std::nullopt}, Case{"sun scaled", 20.5f, std::nullopt},
                   Case{"clipped to the screen", 20.5f, draw::Box{0, 30, 180, 200}}}) {
        auto run = Morph::make(230, 180, target, c.clip, c.sun);
        auto surface = draw::Pixmap::make(230, 180);
        ASSERT_TRUE(run && surface) << c.name;
        std::vector<float> es;
        for (float e = 0; e < 0.8f; e += 1 / 60.0f) es.push_back(e);
        es.push_back(0.1f);  // back to a small shape: what the big one left is cleared
        for (float e : es) {
            float a = morph_progress(e);
            run->draw(*surface, a, e, start);
            auto alone = Morph::make(230, 180, target, c.clip, c.sun);
            auto fresh = draw::Pixmap::make(230, 180);
            alone->draw(*fresh, a, e, start);
            int differ = 0, outside = 0;
            for (int y = 0; y < 180; ++y)
                for (int x = 0; x < 230; ++x) {
                    differ += !(surface->pixel(x, y) == fresh->pixel(x, y));
                    bool in = !c.clip || (x >= c.clip->x && x < c.clip->x + c.clip->w && y >= c.clip->y && y < c.clip->y + c.clip->h);
                    outside += !in && surface->pixel(x, y).a != 0;
                }
            EXPECT_EQ(differ, 0) << c.name << " at " << e;
            EXPECT_EQ(outside, 0) << c.name << " at " << e;
        }
    }
}

TEST(OpeningHandOver, OverlayHoldsThenFades) {
    EXPECT_EQ(morph_progress(0), 0);
    EXPECT_FLOAT_EQ(morph_progress(0.36f), 0.5f);
    EXPECT_EQ(morph_progress(0.72f), 1);
    struct Case {
        float e;
        int alpha;
    };
    for (auto c : {Case{0, 255}, {0.5f, 255}, {0.72f, 255}, {0.81f, 255}, {0.93f, 127}, {1.0f, 53}, {1.05f, 0}, {2, 0}})
        EXPECT_NEAR(handover_alpha(c.e), c.alpha, 1) << c.e;
}

TEST(OpeningBlit, WritesBgraOverTheWholePixelsBothHold) {
    auto s = draw::Pixmap::make(2, 2);
    draw::Path left;
    left.move_to(0, 0).line_to(1, 0).line_to(1, 2).line_to(0, 2).close();
    draw::fill(*s, left, draw::Paint::solid(draw::Color{255, 0, 0, 128}));  // premultiplied red 128
    std::vector<std::uint8_t> dst(4 * 4, 0xEE);
    blit(*s, dst);
    const std::uint8_t want[16] = {0, 0, 128, 128, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(dst.begin(), dst.end()), std::vector<std::uint8_t>(want, want + 16));
    std::vector<std::uint8_t> small(7, 0xEE);  // one whole pixel and three spare bytes
    blit(*s, small);
    EXPECT_EQ(small, (std::vector<std::uint8_t>{0, 0, 128, 128, 0xEE, 0xEE, 0xEE}));
    std::vector<std::uint8_t> big(24, 0xEE);
    blit(*s, big);
    EXPECT_EQ(big[16], 0xEE);
}

}  // namespace
