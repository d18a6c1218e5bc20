// The set-up hook against the Linux framework, built
// once in this test process (no browser is opened).
#include <gtest/gtest.h>

#include "app/src/core/show.h"
#include "app/src/main/shell.h"
#include "platform/tests/support/testing.h"

namespace {

class Frame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static testing_support::TempDir data;
        testing_support::set_env("KORVELIN_NO_BROWSER", "1");
        auto config = shell::window_config();
        config.data_dir = data.path();
        ASSERT_TRUE(os::frame::build(config, {}));
    }
};

TEST_F(Frame, NarvoOnlySetUpRetitlesAndFillsShowMain) {
    auto w = os::frame::window("main");
    ASSERT_TRUE(w);
    EXPECT_FALSE(os::frame::window("other"));
    EXPECT_EQ(w->title(), "Korvelin");
    EXPECT_EQ(w->is_visible(), false);

    shell::setup(true, std::chrono::hours(1));
    EXPECT_EQ(w->title(), "Narvo \u00B7 Korvelin");
    // the callback shows the window without anything else
    EXPECT_TRUE(core::show_main());
    EXPECT_EQ(w->is_visible(), true);
}

}  // namespace
