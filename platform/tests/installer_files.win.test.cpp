// The held installer under Windows' share modes: readable by others, but nobody can change, replace or
// delete it until it is let go.
#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/os/installer_files.h"
#include "platform/tests/support/testing.h"

using testing_support::TempDir;

namespace {

TEST(InstallerFilesWindows, HeldFileCannotBeChanged) {
    TempDir d;
    auto path = d / "Korvelin_Setup_0.5.0.exe";
    testing_support::write(path, "verified bytes");
    {
        auto held = os::HeldFile::open(path);
        ASSERT_TRUE(held);
        EXPECT_TRUE(os::HeldFile::open(path));  // another reader is fine
        EXPECT_FALSE(os::write_file(path, "swapped"));
        EXPECT_FALSE(os::write_replace(path, "swapped"));
        testing_support::write(d / "other.exe", "swapped");
        EXPECT_FALSE(os::move_replace(d / "other.exe", path));
        EXPECT_FALSE(os::remove_file(path));
        EXPECT_EQ(*os::read_file(path), "verified bytes");
    }
    EXPECT_TRUE(os::move_replace(d / "other.exe", path));
    EXPECT_EQ(*os::read_file(path), "swapped");
}

}  // namespace
