// Texts from Windows and the driver, the lower case that groups program names, and f32 answers.
#include "mon/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace mon;

TEST(MonText, WideText) {
    const char16_t buf[] = u"  Wine Adapter \0garbage";
    EXPECT_EQ(wide_text(buf, std::size(buf)), "Wine Adapter");  // stops at the NUL, trimmed
    EXPECT_EQ(wide_text(buf, 6), "Wine");                        // at most n units
    const char16_t lone[] = {u'A', 0xD800, u'B', 0};
    EXPECT_EQ(wide_text(lone, 4), "A\xEF\xBF\xBD" "B");          // an unpaired surrogate becomes U+FFFD
    const char16_t spaces[] = {0x3000, u'x', 0x00A0, 0x2009, 0};
    EXPECT_EQ(wide_text(spaces, 5), "x");                        // Unicode white space, not only ASCII
    EXPECT_EQ(wide_text(spaces, 0), "");
}

TEST(MonText, LowerCaseGroupsNames) {
    EXPECT_EQ(lower("Discord.EXE"), "discord.exe");
    EXPECT_EQ(lower("\xC3\x89" "DITEUR.exe"), "\xC3\xA9" "diteur.exe");             // É
    EXPECT_EQ(lower("\xD0\x9F\xD0\xA0\xD0\x9E.exe"), "\xD0\xBF\xD1\x80\xD0\xBE.exe");  // ПРО
    EXPECT_EQ(lower("\xC4\xB0"), "i\xCC\x87");                                       // İ becomes two characters
    EXPECT_EQ(lower("\xC4\x80\xC4\x81"), "\xC4\x81\xC4\x81");                         // Ā ā (alternating runs)
    EXPECT_EQ(lower("\xE1\xBA\x9E"), "\xC3\x9F");                                     // ẞ to ß
    EXPECT_EQ(lower("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");                         // Deseret, outside the BMP
    EXPECT_EQ(lower("abc \xE2\x82\xAC 123"), "abc \xE2\x82\xAC 123");
}

TEST(MonText, FirstCharsAndLossyBytes) {
    EXPECT_EQ(first_chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(first_chars("ab", 60), "ab");
    EXPECT_EQ(utf8_lossy("a\xC3(b"), "a\xEF\xBF\xBD(b");
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // an encoded surrogate is invalid
}

TEST(MonText, ShortestF32) {
    EXPECT_EQ(f32_json(25.1f).dump(), "25.1");
    EXPECT_EQ(f32_json(17.5f).dump(), "17.5");
    EXPECT_EQ(f32_json(0.3f).dump(), "0.3");
    EXPECT_EQ(f32_json(100.0f).dump(), "100.0");
    EXPECT_EQ(f32_json(std::numeric_limits<float>::infinity()).dump(), "null");
    EXPECT_EQ(f32_json(std::numeric_limits<float>::quiet_NaN()).dump(), "null");
}

}  // namespace
