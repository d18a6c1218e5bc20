/*
 * Checks what the seam reports of its surroundings and how it converts text. Variables are set and
 * read back, while folders and monitors are whatever the machine has, so those checks ask only for
 * properties that hold on any of them. The text cases compare exact results, malformed input
 * included.
 */
#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/monitors.h"
#include "platform/os/text.h"
#include "platform/tests/support/testing.h"

using testing_support::ScopedEnv;

namespace {

TEST(Env, SetEmptyAndUnsetDiffer) {
    {
        ScopedEnv e("KORVELIN_CONTRACT_VAR", "");
        auto v = os::env("KORVELIN_CONTRACT_VAR");
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, "");
    }
    ScopedEnv e("KORVELIN_CONTRACT_VAR", std::nullopt);
    EXPECT_FALSE(os::env("KORVELIN_CONTRACT_VAR"));
    // Sets the variable again while e is still alive; f is destroyed first, being the later one.
    ScopedEnv f("KORVELIN_CONTRACT_VAR", "Grüße");
    EXPECT_EQ(os::env("KORVELIN_CONTRACT_VAR"), "Grüße");
}

TEST(Env, FoldersAndProgram) {
    EXPECT_FALSE(os::temp_dir().empty());
    auto docs = os::known_folder(os::Folder::documents);
    ASSERT_TRUE(docs);
    EXPECT_FALSE(docs->empty());
    EXPECT_FALSE(os::exe_path().filename().empty());
}

TEST(Monitors, EveryMonitorHasAnAreaAndOneIsPrimary) {
    auto list = os::monitors();
    if (list.empty()) GTEST_SKIP() << "no display";
    int primary = 0;
    for (auto& m : list) {
        EXPECT_GT(m.right, m.left);
        EXPECT_GT(m.bottom, m.top);
        // The name fills a fixed 32 units, padding included, so it has to be cut at the first zero
        // before use.
        EXPECT_EQ(m.device.size(), 32u);
        primary += m.primary;
    }
    EXPECT_EQ(primary, 1);
}

TEST(Text, Utf16RoundTripAndLossyCases) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"DISPLAY1", "DISPLAY1"},
        {u"Grüße", "Grüße"},
        {u"\U0001F3AE", "\xF0\x9F\x8E\xAE"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},                    // lone high surrogate
        {std::u16string{char16_t(0xDC00), u'x'}, "\xEF\xBF\xBD" "x"},              // lone low surrogate
    };
    for (auto& c : cases) {
        EXPECT_EQ(os::to_utf8(c.in), c.out);
    }
    EXPECT_EQ(os::to_utf16("Grüße \xF0\x9F\x8E\xAE"), u"Grüße \U0001F3AE");
    // The literal is split because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(os::to_utf16("a\xFF" "b"), u"a\uFFFDb");         // invalid byte
    // Each byte of the unfinished sequence gets its own replacement character, so two bytes give
    // two.
    EXPECT_EQ(os::to_utf16("\xE2\x82"), u"\uFFFD\uFFFD");       // cut-off sequence
    EXPECT_EQ(os::to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");       // overlong
}

}  // namespace
