// The drawing library: premultiplied storage and its byte order, straight RGBA at the edges, anti-aliased
// fills through transforms and masks, gradients, strokes, pixmaps onto pixmaps, PNG files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "lib/config/png.h"
#include "lib/draw/gradient.h"
#include "lib/draw/png.h"
#include "lib/draw/raster.h"

namespace {

using draw::Color;
using draw::Mask;
using draw::Paint;
using draw::Path;
using draw::Pixmap;
using draw::Premul;
using draw::Transform;

// The expectation only records a failure and does not stop the test, so pass sizes that make
// accepts. The pixmap is then moved out of the result.
Pixmap blank(int w, int h) {
    auto p = Pixmap::make(w, h);
    EXPECT_TRUE(p);
    return std::move(*p);
}

// The corners run right along the top, down, and back left, which is clockwise with y pointing
// down. The winding test depends on this direction to cut its hole.
Path rect(double x, double y, double w, double h) {
    Path p;
    p.move_to(x, y).line_to(x + w, y).line_to(x + w, y + h).line_to(x, y + h).close();
    return p;
}

// Counts pixels whose alpha reaches min_alpha. The default counts an edge pixel once it is about
// half covered; pass 1 to count a pixel with any paint at all.
int covered(const Pixmap& p, int min_alpha = 128) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += p.pixel(x, y).a >= min_alpha;
    return n;
}

const Paint white = Paint::solid(Color{255, 255, 255, 255});

TEST(DrawPixmap, SizesAndStartsTransparent) {
    EXPECT_FALSE(Pixmap::make(0, 10));
    EXPECT_FALSE(Pixmap::make(10, -1));
    EXPECT_FALSE(Pixmap::make(Pixmap::max_side + 1, 1));
    auto p = blank(7, 3);
    EXPECT_EQ(p.width(), 7);
    EXPECT_EQ(p.height(), 3);
    // Seven pixels of four bytes need 28 bytes. Only a lower bound is checked, so rows may be
    // padded.
    EXPECT_GE(p.stride(), 28u);
    for (auto b : std::as_const(p).bytes()) ASSERT_EQ(b, 0);
}

TEST(DrawPixmap, StoresPremultipliedBgraAndConvertsAtTheEdges) {
    struct Case {
        Color in;
        Premul stored;
        Color back;
    };
    // Storing multiplies each channel by alpha / 255 and rounds: 128 at alpha 128 is 64.25, stored
    // as 64, and 64 * 255 / 128 = 127.5 comes back as 128. At alpha 1, 200 rounds to 1 while 100
    // and 50 round to 0, so the colour comes back as pure red.
    const Case cases[] = {
        {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {{255, 128, 0, 128}, {128, 64, 0, 128}, {255, 128, 0, 128}},
        {{10, 20, 30, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},  // colour under zero alpha is gone
        {{200, 100, 50, 1}, {1, 0, 0, 1}, {255, 0, 0, 1}},
    };
    for (auto& c : cases) {
        std::uint8_t rgba[4] = {c.in.r, c.in.g, c.in.b, c.in.a};
        auto p = Pixmap::from_rgba(rgba, 1, 1);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->pixel(0, 0), c.stored) << int(c.in.a);
        auto out = p->to_rgba();
        EXPECT_EQ((Color{out[0], out[1], out[2], out[3]}), c.back) << int(c.in.a);
        // The order of the raw bytes is checked on little-endian hosts only; the pixel() and
        // to_rgba() checks above hold on either kind.
        if constexpr (std::endian::native == std::endian::little) {
            auto b = std::as_const(*p).bytes();  // what a DIB section takes: blue, green, red, alpha
            EXPECT_EQ(b[0], c.stored.b);
            EXPECT_EQ(b[1], c.stored.g);
            EXPECT_EQ(b[2], c.stored.r);
            EXPECT_EQ(b[3], c.stored.a);
        }
    }
    // Two pixels need eight bytes, so a four-byte span is refused.
    std::uint8_t short_rgba[4] = {};
    EXPECT_FALSE(Pixmap::from_rgba(short_rgba, 2, 1));
}

TEST(DrawFill, CoversTheShapeWithAntiAliasedEdges) {
    auto p = blank(20, 20);
    // The shape spans x 2 to 12 and y 3 to 8.5, so columns 2 to 11 are painted, rows 3 to 7 fully
    // and row 8 at half strength.
    draw::fill(p, rect(2, 3, 10, 5.5), Paint::solid(Color{255, 0, 0, 255}));
    EXPECT_EQ(p.pixel(2, 3), (Premul{255, 0, 0, 255}));
    EXPECT_EQ(p.pixel(11, 7), (Premul{255, 0, 0, 255}));
    EXPECT_EQ(p.pixel(1, 5).a, 0);
    EXPECT_EQ(p.pixel(12, 5).a, 0);
    EXPECT_NEAR(p.pixel(5, 8).a, 128, 3);  // the bottom edge crosses this row halfway
    EXPECT_EQ(p.pixel(5, 9).a, 0);
    // half-transparent paint is stored premultiplied and blends source-over
    draw::fill(p, rect(0, 0, 20, 20), Paint::solid(Color{0, 0, 255, 128}));
    auto px = p.pixel(5, 5);
    // The pixel was opaque red. Source-over keeps 127/255 of it, so red falls from 255 to 127,
    // blue adds 128, and alpha is 128 + 127 = 255.
    EXPECT_NEAR(px.a, 255, 1);
    EXPECT_NEAR(px.r, 127, 2);
    EXPECT_NEAR(px.b, 128, 2);
    // No red lies here, so the blue paint keeps its own alpha.
    EXPECT_NEAR(p.pixel(15, 15).a, 128, 1);
}

TEST(DrawFill, NonZeroWindingJoinsSubPathsOfOneDirection) {
    auto p = blank(40, 20);
    Path two;
    two.circle(10, 10, 6).circle(16, 10, 6);  // overlap at x 10..16: still filled
    // In the overlap the two circles wind the same way and add up to 2, which non-zero winding
    // fills; an even-odd rule would leave a gap there.
    draw::fill(p, two, white);
    EXPECT_EQ(p.pixel(13, 10).a, 255);
    Path hole = rect(22, 2, 16, 16);
    // This square goes down first, against the direction of rect(), so inside it the windings
    // cancel: 1 - 1 = 0. Drawn in the same direction it would add up to 2 and be filled.
    hole.move_to(26, 6).line_to(26, 14).line_to(34, 14).line_to(34, 6).close();  // drawn the other way
    draw::fill(p, hole, white);
    EXPECT_EQ(p.pixel(23, 10).a, 255);
    EXPECT_EQ(p.pixel(30, 10).a, 0);
}

TEST(DrawFill, TransformScalesRotatesThenMoves) {
    // a unit-sized bar along x, scaled by 10 x 2, turned a quarter clockwise, moved to (20, 5):
    // it must stand upright from y = 5 to 15 at x 18..20
    auto p = blank(40, 40);
    // then() applies the steps from left to right. Corner (1, 1) is scaled to (10, 2), turned to
    // (-2, 10) and moved to (18, 15); another order would place the bar elsewhere.
    auto t = Transform::scale(10, 2).then(Transform::rotate(std::numbers::pi / 2)).then(Transform::translate(20, 5));
    draw::fill(p, rect(0, 0, 1, 1), white, t);
    EXPECT_EQ(p.pixel(19, 6).a, 255);
    EXPECT_EQ(p.pixel(18, 14).a, 255);
    EXPECT_EQ(p.pixel(20, 10).a, 0);
    EXPECT_EQ(p.pixel(19, 16).a, 0);
    // The bar is 2 pixels wide and 10 high with its edges on pixel borders, so exactly 20 pixels
    // are covered.
    EXPECT_EQ(covered(p), 20);
}

TEST(DrawFill, ASingularTransformDrawsNothingAndLeavesThePixmapUsable) {
    auto p = blank(10, 10);
    draw::fill(p, rect(0, 0, 10, 10), white, Transform::scale(0, 0));
    draw::fill(p, rect(0, 0, 10, 10), white, Transform::scale(NAN, 1));
    // A threshold of 1 catches even a faint trace of paint from the two fills above.
    EXPECT_EQ(covered(p, 1), 0);
    // A normal fill on the same pixmap must still work after the refused ones: 5 columns of 10
    // rows make 50 pixels.
    draw::fill(p, rect(0, 0, 5, 10), white);
    EXPECT_EQ(covered(p), 50);
}

TEST(DrawPaint, GradientsPadBeyondTheirEndsAndFollowTheTransform) {
    auto p = blank(100, 10);
    std::vector<draw::Stop> stops{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    // The ramp runs from x 25 to 75. Pixels before it take the first stop, pixels after it the
    // last, and x 50 is the midpoint, where red is about half of 255.
    draw::fill(p, rect(0, 0, 100, 10), Paint::linear({25, 0}, {75, 0}, stops));
    EXPECT_EQ(p.pixel(5, 5), (Premul{255, 0, 0, 255}));
    EXPECT_EQ(p.pixel(95, 5), (Premul{0, 0, 255, 255}));
    EXPECT_NEAR(p.pixel(50, 5).r, 128, 4);
    // the same gradient drawn with a transform that doubles x: its middle moves to x = 100 -> off the
    // surface, so the right half stays reddish
    auto q = blank(100, 10);
    draw::fill(q, rect(0, 0, 50, 10), Paint::linear({25, 0}, {75, 0}, stops), Transform::scale(2, 1));
    // With x doubled the ramp runs from 50 to 150, so x 40 still lies before its start and is pure
    // red.
    EXPECT_EQ(q.pixel(40, 5), (Premul{255, 0, 0, 255}));
    EXPECT_NEAR(q.pixel(99, 5).r, 128, 4);

    auto r = blank(41, 41);
    // The centre (20.5, 20.5) is the middle of pixel (20, 20). Pixel (25, 20) lies 5 away, half
    // the radius, so its alpha is about half; the corner is beyond the radius and takes the
    // transparent last stop.
    draw::fill(r, rect(0, 0, 41, 41), Paint::radial({20.5, 20.5}, 10, {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 0}}}));
    EXPECT_EQ(r.pixel(20, 20).a, 255);
    EXPECT_NEAR(r.pixel(25, 20).a, 128, 16);
    EXPECT_EQ(r.pixel(0, 0).a, 0);
}

TEST(DrawPaint, FastRadialBackgroundMatchesTheRadialPaint) {
    std::vector<draw::Stop> stops{{0, {0.97, 0.53, 0.2, 1}}, {0.4, {1, 0.8, 0.5, 0.6}}, {1, {0.2, 0.3, 1, 1}}};
    // off centre, and centred on even and odd sizes (where the halves are mirrored copies)
    struct Case {
        int w, h;
        draw::Point c;
    };
    // The last case is centred across but not down, so a picture that is symmetric on one axis
    // only is compared too.
    for (auto [w, h, c] : {Case{120, 80, {50.3, 41.7}}, Case{120, 80, {60, 40}}, Case{121, 79, {60.5, 39.5}},
                           Case{120, 80, {60, 41}}}) {
        auto slow = blank(w, h), fast = blank(w, h);
        draw::fill(slow, rect(0, 0, w, h), Paint::radial(c, 70, stops));
        draw::paint_radial(fast, c, 70, stops);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto a = slow.pixel(x, y), b = fast.pixel(x, y);
                // Keeps the largest difference of any channel over the whole picture. The two ways
                // may round differently, so up to 3 steps are accepted below.
                for (int d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}) worst = std::max(worst, std::abs(d));
            }
        EXPECT_LE(worst, 3) << w << "x" << h << " at " << c.x << ", " << c.y;
    }
    auto slow = blank(120, 80), fast = blank(120, 80);
    draw::fill(slow, rect(0, 0, 120, 80), Paint::radial({50.3, 41.7}, 70, stops));
    draw::paint_radial(fast, {50.3, 41.7}, 70, stops);
    // The middle of this pixel is 69.2 across and 37.8 down from the centre, about 79 away and
    // past the radius of 70. The last stop gives 0.2 * 255 = 51 and 0.3 * 255 = 76.5, rounded to
    // 77.
    EXPECT_EQ(fast.pixel(119, 79), (Premul{51, 77, 255, 255}));  // beyond the radius: the last stop

    // a shape painted from it takes its pixels where it covers, and leaves the rest
    auto shape = blank(120, 80);
    // The paint is laid in the surface's own coordinates, not from the corner of the shape, so
    // pixel (20, 20) comes from pixel (20, 20) of the source.
    draw::fill(shape, rect(10, 10, 30, 20), Paint::pixmap(fast));
    EXPECT_EQ(shape.pixel(20, 20), fast.pixel(20, 20));
    EXPECT_EQ(shape.pixel(60, 60).a, 0);
    draw::fill(fast, rect(0, 0, 10, 10), Paint::pixmap(fast));  // onto itself: refused, no change
    EXPECT_EQ(fast.pixel(5, 5), slow.pixel(5, 5));
}

TEST(DrawMask, FillsOnlyWhereTheMaskCovers) {
    Path disc;
    disc.circle(10, 10, 8);
    auto mask = Mask::from_path(30, 20, disc);
    ASSERT_TRUE(mask);
    EXPECT_FALSE(mask->empty());
    EXPECT_EQ(mask->at(10, 10), 255);
    EXPECT_EQ(mask->at(25, 10), 0);
    // The far corner of this pixel, (16, 4), is about 8.5 from the centre and the near one, (15,
    // 5), about 7.1, so the radius of 8 passes between them.
    EXPECT_GT(mask->at(15, 4), 0);  // the edge crosses this pixel: partial coverage
    EXPECT_LT(mask->at(15, 4), 255);
    auto p = blank(30, 20);
    draw::fill(p, rect(10, 0, 20, 20), white, {}, &*mask);  // right half of the disc only
    EXPECT_EQ(p.pixel(14, 10).a, 255);
    EXPECT_EQ(p.pixel(6, 10).a, 0);
    EXPECT_EQ(p.pixel(22, 10).a, 0);
    int n = covered(p);
    // Half of the disc's area is about 100.5 pixels; the tolerance allows for edge pixels that
    // fall on either side of the threshold.
    EXPECT_NEAR(n, std::numbers::pi * 64 / 2, 8);

    // A path wholly outside still makes a valid mask with no coverage. Filling through it must
    // change nothing, unlike filling with no mask, which is unrestricted.
    auto none = Mask::from_path(30, 20, rect(40, 40, 5, 5));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    draw::fill(p, rect(0, 0, 30, 20), white, {}, &*none);
    EXPECT_EQ(covered(p), n);
}

TEST(DrawStroke, DrawsARingOfTheGivenWidth) {
    auto p = blank(40, 40);
    Path c;
    c.circle(20, 20, 10);
    // The width is centred on the path: radius 10 and width 4 give a ring from radius 8 to 12,
    // whose area the last check compares.
    draw::stroke(p, c, white, 4);
    EXPECT_EQ(p.pixel(20, 20).a, 0);
    EXPECT_EQ(p.pixel(30, 20).a, 255);
    EXPECT_EQ(p.pixel(20, 9).a, 255);
    EXPECT_EQ(p.pixel(34, 20).a, 0);
    EXPECT_EQ(p.pixel(25, 20).a, 0);
    draw::stroke(p, c, white, 0);  // nothing, no error
    EXPECT_NEAR(covered(p), std::numbers::pi * (12 * 12 - 8 * 8), 12);
}

TEST(DrawPixmap, WrapsTheCallersBytesAndDrawsInPlace) {
    std::vector<std::uint8_t> bytes(6 * 4 * 4, 0);
    EXPECT_FALSE(Pixmap::wrap(std::span(bytes).first(6 * 4 * 4 - 1), 6, 4));  // too short
    EXPECT_FALSE(Pixmap::wrap(bytes, 0, 4));
    {
        // The pixmap goes out of scope before the bytes are read, so the drawing has to be in the
        // caller's vector by then.
        auto p = Pixmap::wrap(bytes, 6, 4);
        ASSERT_TRUE(p);
        draw::fill(*p, rect(2, 1, 2, 2), white);
        (void)std::as_const(*p).bytes();
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            bool in = x >= 2 && x < 4 && y >= 1 && y < 3;
            // Wrapped rows are packed without padding, 6 * 4 = 24 bytes each, and the fourth byte
            // of a pixel is its alpha.
            EXPECT_EQ(bytes[std::size_t(y * 6 + x) * 4 + 3], in ? 255 : 0) << x << "," << y;
        }
}

TEST(DrawPixmap, DrawsOntoAnotherAtAnOffsetThroughAMask) {
    auto src = blank(4, 4);
    draw::fill(src, rect(0, 0, 4, 4), Paint::solid(Color{0, 255, 0, 255}));
    auto dst = blank(10, 10);
    // The source's corner lands on (3, 5), so its 4 x 4 pixels cover x 3 to 6 and y 5 to 8.
    draw::draw_pixmap(dst, src, 3, 5);
    EXPECT_EQ(dst.pixel(3, 5), (Premul{0, 255, 0, 255}));
    EXPECT_EQ(dst.pixel(6, 8), (Premul{0, 255, 0, 255}));
    EXPECT_EQ(dst.pixel(7, 8).a, 0);
    EXPECT_EQ(covered(dst), 16);

    // a pixmap filled only through its bytes (a decoded picture) draws as well
    std::vector<std::uint8_t> rgba(2 * 2 * 4, 255);
    auto picture = Pixmap::from_rgba(rgba, 2, 2);
    auto onto = blank(4, 4);
    draw::draw_pixmap(onto, *picture, 1, 1);
    EXPECT_EQ(onto.pixel(2, 2), (Premul{255, 255, 255, 255}));
    EXPECT_EQ(covered(onto), 4);

    auto masked = blank(10, 10);
    auto left = Mask::from_path(10, 10, rect(0, 0, 5, 10));
    draw::draw_pixmap(masked, src, 3, 5, &*left);
    // The mask is in the destination's coordinates and covers x 0 to 4. Of the source's columns 3
    // to 6 only 3 and 4 remain, four rows each.
    EXPECT_EQ(covered(masked), 8);
    EXPECT_EQ(masked.pixel(4, 6).g, 255);
    EXPECT_EQ(masked.pixel(5, 6).a, 0);
}

TEST(DrawPng, WritesAFileTheDecoderReadsBack) {
    auto p = blank(5, 3);
    draw::fill(p, rect(0, 0, 3, 3), Paint::solid(Color{255, 128, 0, 128}));
    auto png = draw::encode_png(p);
    ASSERT_TRUE(png);
    auto pic = scene::png(*png);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 5u);
    EXPECT_EQ(pic->height, 3u);
    // The file must hold straight alpha: the fill is stored as red 128 at alpha 128, yet the
    // decoded red is 255.
    EXPECT_EQ(pic->pixels, p.to_rgba());
    EXPECT_EQ(pic->pixels[0], 255);
    EXPECT_EQ(pic->pixels[3], 128);
    // This is the alpha of the fifth pixel in the first row, outside the three filled columns.
    EXPECT_EQ(pic->pixels[4 * 4 + 3], 0);
}

}  // namespace
