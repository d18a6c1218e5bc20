/*
 * Passes hand-built monitor records to the conversion, which appends one screen per record with a
 * UTF-8 name, a position and a size.
 */
#include "lib/config/screens.h"

#include <gtest/gtest.h>

namespace {

os::MonitorInfo info(std::u16string name, int l, int t, int r, int b, bool primary) {
    // Fills the name up to 32 units with NULs, so the conversion must stop at the first one.
    name.resize(32, u'\0');
    return {name, l, t, r, b, primary};
}

TEST(Screens, EachConvertsOneMonitor) {
    std::vector<win::Screen> out;
    win::screens::each(info(u"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true), out);
    win::screens::each(info(u"\\\\.\\DISPLAY2", -1920, 180, 0, 1260, false), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (win::Screen{"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true}));
    // The edges become a size: 0 - (-1920) = 1920 wide and 1260 - 180 = 1080 high.
    EXPECT_EQ(out[1], (win::Screen{"\\\\.\\DISPLAY2", -1920, 180, 1920, 1080, false}));
}

TEST(Screens, NameWithoutNulAndUnpairedSurrogate) {
    std::vector<win::Screen> out;
    os::MonitorInfo full{std::u16string(32, u'A'), 0, 0, 1, 1, false};
    win::screens::each(full, out);
    EXPECT_EQ(out[0].name, std::string(32, 'A'));
    std::u16string odd = u"\\\\.\\D";
    odd += char16_t(0xD800);
    win::screens::each(info(odd, 0, 0, 1, 1, false), out);
    // A lone surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(out[1].name, "\\\\.\\D\xEF\xBF\xBD");
}

}  // namespace
