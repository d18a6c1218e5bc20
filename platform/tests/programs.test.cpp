// Contract of the presence check the companion start uses (both builds).
#include "platform/os/programs.h"

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/tests/support/testing.h"

namespace {

TEST(Programs, PresentIsAnythingAtThePath) {
    testing_support::TempDir d;
    EXPECT_TRUE(os::proc::present(os::exe_path()));
    EXPECT_FALSE(os::proc::present(d / "Missing.exe"));
    EXPECT_FALSE(os::proc::present(d / "no folder" / "Missing.exe"));
    std::filesystem::create_directories(d / "Folder.exe");
    EXPECT_TRUE(os::proc::present(d / "Folder.exe"));
}

}  // namespace
