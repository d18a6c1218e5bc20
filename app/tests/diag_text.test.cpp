// Text from Windows: UTF-16 cleaning, full Unicode case mapping and cutting at characters.
#include <gtest/gtest.h>

#include "diag/text.h"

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
    for (auto& c : cases) EXPECT_EQ(diag::wide_words(c.in, c.limit), c.out) << diag::wide_words(c.in);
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
        EXPECT_EQ(diag::lower(c.in), c.lower) << c.in;
        EXPECT_EQ(diag::upper(c.in), c.upper) << c.in;
    }
}

TEST(Case, CutAtCharactersAndTrim) {
    EXPECT_EQ(diag::cut_chars("Grüße aus Köln", 5), "Grüße");
    EXPECT_EQ(diag::cut_chars("ab", 28), "ab");
    EXPECT_EQ(diag::cut_chars("\U0001F3AE\U0001F3AE\U0001F3AE", 2), "\U0001F3AE\U0001F3AE");
    EXPECT_EQ(diag::trim("\u3000 a b \t"), "a b");
}

}  // namespace
