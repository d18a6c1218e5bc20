// The built-in fonts through FreeType: metrics, scale, the glyph cache and its bound, blending, centring
// and clipping at the buffer's edges.
#include <gtest/gtest.h>

#include <vector>

#include "companion/src/scene/text.h"

namespace {

using scene::Fonts;
using scene::Glyphs;
using scene::Target;

struct Buffer {
    int w, h;
    std::vector<std::uint8_t> px;
    Buffer(int w_, int h_, std::uint8_t fourth = 255) : w(w_), h(h_), px(std::size_t(w_) * std::size_t(h_) * 4, 0) {
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = fourth;
    }
    Target target() { return {px.data(), w, h}; }
    std::uint8_t at(int x, int y, int k = 0) const { return px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(k)]; }
    // red-weighted centre of the ink
    double ink_x() const {
        double sum = 0, wsum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                sum += at(x, y) * (x + 0.5);
                wsum += at(x, y);
            }
        return wsum > 0 ? sum / wsum : -1;
    }
};

TEST(SceneFonts, TheFourBuiltInFontsParseWithMetrics) {
    Fonts f;
    for (int i = 0; i < scene::font_count; ++i) {
        auto line = f.line(scene::Font(i));
        ASSERT_TRUE(line) << i;
        EXPECT_GT(line->upem, 0);
        EXPECT_GT(line->ascent, 0);
        EXPECT_LT(line->descent, 0);
        EXPECT_NE(f.glyph(scene::Font(i), U'7'), 0u) << i;
        EXPECT_NE(f.glyph(scene::Font(i), U'z'), 0u) << i;
        // at a size of one em per font unit the advance is the font's own number: the size is pixels
        // per em, not per line height
        auto g = f.glyph(scene::Font(i), U'a');
        float per_em = f.advance(scene::Font(i), g, line->upem);
        EXPECT_NEAR(f.advance(scene::Font(i), g, 10) * line->upem / 10, per_em, 0.01);
        EXPECT_GT(per_em, line->upem * 0.3);
        EXPECT_FALSE(f.has_kerning(scene::Font(i)));
    }
    // the words face has every letter, hyphen and apostrophe the time in words uses
    for (char32_t c : std::u32string(U"abcdefghijklmnopqrstuvwxyz-' "))
        EXPECT_NE(f.glyph(scene::gabarito_medium, c), 0u) << char(c);
    EXPECT_NE(scene::font_licences().find("SIL Open Font License"), std::string_view::npos);
}

TEST(SceneFonts, GlyphCacheKeysAndBound) {
    Fonts f;
    Glyphs cache;
    auto a = cache.get(f, scene::figtree, U'a', 12.0f);
    cache.get(f, scene::figtree, U'a', 12.0f);
    EXPECT_EQ(cache.size(), 1u);
    cache.get(f, scene::figtree, U'a', 12.5f);
    EXPECT_EQ(cache.size(), 2u);
    cache.get(f, scene::pixelify, U'a', 12.0f);
    EXPECT_EQ(cache.size(), 3u);
    cache.clear();
    for (int i = 0; i < 61; ++i) cache.get(f, scene::figtree, U'a', 10.0f + float(i));
    EXPECT_EQ(cache.size(), 61u);
    cache.get(f, scene::figtree, U'b', 10.0f);
    EXPECT_EQ(cache.size(), 1u);
    // a glyph taken before the cache emptied stays whole
    ASSERT_GT(a->coverage.size(), 0u);
    EXPECT_EQ(a->coverage.size(), std::size_t(a->width) * std::size_t(a->height));
}

TEST(SceneText, BlendsCoverageTimesAlpha) {
    Fonts f;
    Glyphs cache;
    Buffer b(200, 120, 77);
    // a pixel font's "l" is a solid bar: its middle has full coverage
    scene::text(b.target(), f, cache, scene::pixelify, "l", 100, 100, 10, {255, 255, 255}, 0.75f, 0);
    std::uint8_t top = 0;
    for (std::size_t i = 0; i < b.px.size(); i += 4) top = std::max(top, b.px[i]);
    EXPECT_EQ(top, 191);  // 0 + 255 x 0.75 + 0.5, truncated
    for (std::size_t i = 3; i < b.px.size(); i += 4) ASSERT_EQ(b.px[i], 77);  // the fourth byte is left alone

    Buffer none(50, 50);
    scene::text(none.target(), f, cache, scene::figtree, "", 20, 25, 10, {255, 255, 255}, 1, 0);
    scene::text(none.target(), f, cache, scene::figtree, "hi", 20, 25, 10, {255, 255, 255}, 0.001f, 0);
    for (std::size_t i = 0; i < none.px.size(); i += 4) ASSERT_EQ(none.px[i], 0);
}

TEST(SceneText, CentringCountsTheTrailingSpacing) {
    Fonts f;
    Glyphs cache;
    const float u = 19.2f;
    Buffer plain(1200, 300), tight(1200, 300);
    scene::text(plain.target(), f, cache, scene::figtree, "0000", 11 * u, 600, 20, {255, 255, 255}, 1, 0);
    scene::text(tight.target(), f, cache, scene::figtree, "0000", 11 * u, 600, 20, {255, 255, 255}, 1, -0.33f * u);
    // four equal glyphs draw closer together and, on average, 0.165u to the right
    EXPECT_NEAR(tight.ink_x() - plain.ink_x(), 0.165 * u, 0.5);
    EXPECT_NEAR(plain.ink_x(), 600, 3);
}

TEST(SceneText, GlyphsAreCutAtTheEdgesNotShifted) {
    Fonts f;
    Glyphs cache;
    Buffer whole(100, 100), cut(100, 100);
    // the same text 40 px further left and 30 px higher: what remains is the same pixels, moved
    scene::text(whole.target(), f, cache, scene::gabarito_semibold, "8", 60, 50, 20, {255, 255, 255}, 1, 0);
    scene::text(cut.target(), f, cache, scene::gabarito_semibold, "8", 60, 10, -10, {255, 255, 255}, 1, 0);
    int compared = 0;
    for (int y = 0; y + 30 < 100; ++y)
        for (int x = 0; x + 40 < 100; ++x) {
            ASSERT_EQ(cut.at(x, y), whole.at(x + 40, y + 30)) << x << "," << y;
            compared += whole.at(x + 40, y + 30) > 0;
        }
    EXPECT_GT(compared, 50);
}

TEST(SceneText, MissingCharactersAndOddSizes) {
    Fonts f;
    Glyphs cache;
    Buffer b(100, 60);
    // a character the font lacks draws its glyph 0; sizes that are no sizes draw nothing
    scene::text(b.target(), f, cache, scene::pixelify, "\xe2\x82\xac\xf0\x9f\x98\xba", 30, 50, 10, {255, 255, 255}, 1, 0);
    scene::text(b.target(), f, cache, scene::pixelify, "z", -5, 50, 10, {255, 255, 255}, 1, 0);
    scene::text(b.target(), f, cache, scene::pixelify, "z", 0.001f, 50, 10, {255, 255, 255}, 1, 0);
    scene::text(b.target(), f, cache, scene::pixelify, "\xff\xfe", 30, 50, 10, {255, 255, 255}, 1, 0);  // not UTF-8
    SUCCEED();
}

}  // namespace
