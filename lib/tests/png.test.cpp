// PNG decoding against small files with known pixels (written by tools/make-png-fixtures.py).
#include "lib/config/png.h"

#include <gtest/gtest.h>

#include "lib/config/pictures.h"
#include "platform/tests/support/testing.h"

namespace {

// Gives nothing when the decoder refuses the file, so the tests for good and for damaged files
// share it.
std::optional<scene::Picture> load(const std::string& name) {
    return scene::png(testing_support::fixture("lib/tests/data/" + name));
}

TEST(Png, KnownPixels) {
    struct Case {
        const char* file;
        std::size_t w, h;
        std::vector<std::uint8_t> rgba;
    };
    // Results are always four bytes per pixel. Two-bit grey is scaled by 255 / 3 = 85, so samples
    // 0 to 3 give 0, 85, 170 and 255. Both pixels of rgb16_trns.png have the same high bytes but
    // only one is transparent, so the transparent colour must be matched on full 16-bit samples,
    // before the low bytes are dropped.
    const Case cases[] = {
        {"rgb_2x1.png", 2, 1, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"grey_alpha.png", 2, 1, {100, 100, 100, 50, 200, 200, 200, 255}},
        {"rgba_half.png", 1, 1, {200, 100, 50, 128}},  // straight alpha, not premultiplied
        {"rgb16.png", 1, 1, {0x12, 0xAB, 0xFF, 255}},  // high byte of each sample
        {"rgb16_trns.png", 2, 1, {0x12, 0x56, 0x9A, 0, 0x12, 0x56, 0x9A, 255}},
        {"palette.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255}},
        {"palette_trns.png", 2, 2, {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 255}},
        {"grey1.png", 8, 1, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                             0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey2_trns.png", 4, 1, {0, 0, 0, 255, 85, 85, 85, 0, 170, 170, 170, 255, 255, 255, 255, 255}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto p = load(c.file);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.w);
        EXPECT_EQ(p->height, c.h);
        EXPECT_EQ(p->pixels, c.rgba);
    }
}

TEST(Png, InterlacedEqualsPlain) {
    auto plain = load("rgba_7x5.png");
    auto inter = load("rgba_7x5_interlaced.png");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(inter);
    EXPECT_EQ(plain->pixels.size(), 7u * 5 * 4);
    // Equality alone would also pass if both files were decoded wrongly in the same way; the known
    // pixel below rules that out at one place.
    EXPECT_EQ(inter->pixels, plain->pixels);
    // pixel (3, 2): (120, 100, 42, 225)
    auto* px = &plain->pixels[(2 * 7 + 3) * 4];
    EXPECT_EQ((std::vector<std::uint8_t>{px[0], px[1], px[2], px[3]}), (std::vector<std::uint8_t>{120, 100, 42, 225}));
}

TEST(Png, DamagedOrForeignBytesGiveNothing) {
    // bad_idat_crc.png: the image data inflates whole, only the chunk's own checksum is wrong
    for (auto* f : {"truncated.png", "bad_crc.png", "bad_idat_crc.png", "no_end.png", "huge_header.png"})
        EXPECT_FALSE(load(f)) << f;
    EXPECT_FALSE(scene::png(""));
    // The length is passed because the fifth byte is a NUL, where a plain C string would end.
    // These are the first bytes of a JPEG file.
    EXPECT_FALSE(scene::png(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)));
    // A PNG signature with no chunk after it is not a picture.
    EXPECT_FALSE(scene::png(std::string("\x89PNG\r\n\x1a\n", 8)));
}

TEST(Pictures, CompanionAcceptanceRules) {
    // Only the sizes are set and the pixels stay empty, so the rules must be decidable from width
    // and height.
    auto pic = [](std::size_t w, std::size_t h) {
        scene::Picture p;
        p.width = w;
        p.height = h;
        return p;
    };
    EXPECT_TRUE(scene::usable_strip(pic(137, 1274)));
    EXPECT_FALSE(scene::usable_strip(pic(137, 1273)));
    EXPECT_FALSE(scene::usable_strip(pic(20, 1274)));
    EXPECT_FALSE(scene::usable_strip(pic(137, 196)));
    EXPECT_TRUE(scene::usable_icon(pic(100, 100)));
    // One pixel under the accepted width of 100 is refused, and the greater height does not make
    // up for it.
    EXPECT_FALSE(scene::usable_icon(pic(99, 424)));
}

}  // namespace
