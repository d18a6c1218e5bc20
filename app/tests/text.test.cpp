// Text from Windows and the driver: UTF-16 cleaning, full Unicode case mapping (the lower case that
// groups program names included), lossy UTF-8 and cutting at characters.
#include "app/src/text/text.h"

#include <gtest/gtest.h>

namespace {

TEST(WideWords, CleansWindowsText) {
    struct Case {
        std::u16string in;
        std::size_t limit;
        std::string out;
    };
    const Case cases[] = {
        {u"  Intel(R)   Core(TM)\ti7  ", 100, "Intel(R) Core(TM) i7"},
        {u"abc\0def", 100, "abc"},                        // cut at the NUL
        {u"abcdef", 3, "abc"},                             // cut at the limit
        {u"ab\0", 2, "ab"},                                // NUL past the limit
        {u"a\u00A0\u00A0b\u3000\u2003c\u0085", 100, "a b c"},  // Unicode white space runs
        {u"x\xD800y", 100, "x\uFFFDy"},                    // lone high surrogate
        {u"\xDC00", 100, "\uFFFD"},                        // lone low surrogate
        {u"\U0001F3AE pad", 100, "\U0001F3AE pad"},        // a pair stays
        {u"", 10, ""},
        {u" \t\r\n", 10, ""},
    };
    for (auto& c : cases) EXPECT_EQ(text::wide_words(c.in, c.limit), c.out) << text::wide_words(c.in);
}

TEST(Case, FullUnicodeRules) {
    struct Case {
        std::string in, lower, upper;
    };
    const Case cases[] = {
        {"OBS64.EXE", "obs64.exe", "OBS64.EXE"},
        {"Straße", "straße", "STRASSE"},                // ß upper-cases to two letters
        {"İstanbul", "i\u0307stanbul", "İSTANBUL"},     // İ lower-cases to i and a combining dot
        {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},                       // final sigma
        {"ΣΑΣ ΣΑ", "σας σα", "ΣΑΣ ΣΑ"},
        {"ﬁle", "ﬁle", "FILE"},                         // a ligature upper-cases to two letters
        {"ÀÉÎÕÜ Ǆ", "àéîõü ǆ", "ÀÉÎÕÜ Ǆ"},
        {"Кириллица", "кириллица", "КИРИЛЛИЦА"},
        {"ＡＢＣ", "ａｂｃ", "ＡＢＣ"},                       // full-width letters
        {"\xFF", "\uFFFD", "\uFFFD"},                   // invalid UTF-8
        {"usb\\vid_046d&pid_c08b", "usb\\vid_046d&pid_c08b", "USB\\VID_046D&PID_C08B"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(text::lower(c.in), c.lower) << c.in;
        EXPECT_EQ(text::upper(c.in), c.upper) << c.in;
    }
}

TEST(Case, CutAtCharactersAndTrim) {
    EXPECT_EQ(text::first_chars("Grüße aus Köln", 5), "Grüße");
    EXPECT_EQ(text::first_chars("ab", 28), "ab");
    EXPECT_EQ(text::first_chars("\U0001F3AE\U0001F3AE\U0001F3AE", 2), "\U0001F3AE\U0001F3AE");
    EXPECT_EQ(text::trim("\u3000 a b \t"), "a b");
}

TEST(Case, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(text::trim(" a\xFF" "b\xE2\x82 "), "a\uFFFDb\uFFFD\uFFFD");  // a cut-off sequence: one per byte
    EXPECT_EQ(text::first_chars("\xC3(ab", 2), "\uFFFD(");
}

TEST(MonText, WideText) {
    const char16_t buf[] = u"  Wine Adapter \0garbage";
    EXPECT_EQ(text::wide_text(buf, std::size(buf)), "Wine Adapter");  // stops at the NUL, trimmed
    EXPECT_EQ(text::wide_text(buf, 6), "Wine");                        // at most n units
    const char16_t lone[] = {u'A', 0xD800, u'B', 0};
    EXPECT_EQ(text::wide_text(lone, 4), "A\xEF\xBF\xBD" "B");          // an unpaired surrogate becomes U+FFFD
    const char16_t spaces[] = {0x3000, u'x', 0x00A0, 0x2009, 0};
    EXPECT_EQ(text::wide_text(spaces, 5), "x");                        // Unicode white space, not only ASCII
    EXPECT_EQ(text::wide_text(spaces, 0), "");
}

TEST(MonText, LowerCaseGroupsNames) {
    EXPECT_EQ(text::lower("Discord.EXE"), "discord.exe");
    EXPECT_EQ(text::lower("\xC3\x89" "DITEUR.exe"), "\xC3\xA9" "diteur.exe");             // É
    EXPECT_EQ(text::lower("\xD0\x9F\xD0\xA0\xD0\x9E.exe"), "\xD0\xBF\xD1\x80\xD0\xBE.exe");  // ПРО
    EXPECT_EQ(text::lower("\xC4\xB0"), "i\xCC\x87");                                       // İ becomes two characters
    EXPECT_EQ(text::lower("\xC4\x80\xC4\x81"), "\xC4\x81\xC4\x81");                         // Ā ā (alternating runs)
    EXPECT_EQ(text::lower("\xE1\xBA\x9E"), "\xC3\x9F");                                     // ẞ to ß
    EXPECT_EQ(text::lower("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");                         // Deseret, outside the BMP
    EXPECT_EQ(text::lower("abc \xE2\x82\xAC 123"), "abc \xE2\x82\xAC 123");
}

TEST(MonText, FirstCharsAndLossyBytes) {
    EXPECT_EQ(text::first_chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(text::first_chars("ab", 60), "ab");
    EXPECT_EQ(text::lossy("a\xC3(b"), "a\xEF\xBF\xBD(b");
    EXPECT_EQ(text::lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // an encoded surrogate is invalid
}

TEST(Text, ReplaceAll) {
    struct Case {
        std::string in, from, to, out;
    };
    const Case cases[] = {
        {"{SYS}\\chkdsk.exe {DRIVE} {SYS}", "{SYS}", "C:\\Windows\\system32", "C:\\Windows\\system32\\chkdsk.exe {DRIVE} C:\\Windows\\system32"},
        {"aaa", "aa", "b", "ba"},       // left to right, no overlaps
        {"ab", "a", "aa", "aab"},       // what a replacement puts in is not searched again
        {"abc", "", "x", "abc"},        // an empty pattern changes nothing
        {"", "a", "b", ""},
    };
    for (auto c : cases) {
        text::replace_all(c.in, c.from, c.to);
        EXPECT_EQ(c.in, c.out) << c.from;
    }
}

}  // namespace

namespace {

TEST(Text, Utf8Validity) {
    struct C {
        std::string bytes;
        bool ok;
    };
    const C cases[] = {
        {"", true},
        {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", true},
        {"\xEF\xBF\xBD", true},                   // a real replacement character
        {"\xEF\xBB\xBF[Render.13]", true},        // byte-order mark
        {std::string("a\0b", 3), true},           // NUL is valid UTF-8
        {"\xFF\xFE[\x00", false},                 // UTF-16 byte-order mark
        {"\xC0\xAF", false},                      // overlong
        {"\xED\xA0\x80", false},                  // surrogate
        {"\xF4\x90\x80\x80", false},              // past U+10FFFF
        {"\xE2\x82", false},                      // cut off
        {"caf\xE9", false},                       // Latin-1
    };
    for (auto& c : cases) EXPECT_EQ(text::is_utf8(c.bytes), c.ok) << c.bytes;
}

TEST(Text, LettersAndDigits) {
    for (char32_t c : {U'a', U'Z', U'0', U'9', U'\u00E9', U'\u0416', U'\u4E2D', U'\u0663', U'\u00B2', U'\u2167'})
        EXPECT_TRUE(text::is_letter_or_digit(c)) << std::uint32_t(c);
    for (char32_t c : {U'_', U'-', U' ', U'=', U'"', U'\u00A0', U'\u2014', U'\uFEFF', U'\U0001F3AE', char32_t(0)})
        EXPECT_FALSE(text::is_letter_or_digit(c)) << std::uint32_t(c);
}

}  // namespace
