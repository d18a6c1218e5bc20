// Contract of the installer-file seam (both builds).
#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/os/installer_files.h"
#include "platform/tests/support/testing.h"

using testing_support::TempDir;

namespace {

// Collects the file in reads of at most `piece` bytes until one returns zero. With 200000 bytes
// and a piece of 65536, full reads give three whole pieces and then 3392 bytes. A failed read is
// recorded as a test failure and ends the loop too.
std::string read_all(os::HeldFile& f, std::size_t piece) {
    std::string out, buf(piece, '\0');
    while (true) {
        auto n = f.read(buf);
        EXPECT_TRUE(n);
        if (!n || *n == 0) return out;
        out.append(buf.data(), *n);
    }
}

TEST(InstallerFiles, WriteMoveAndRead) {
    TempDir d;
    std::string bytes(200000, '\0');
    // The pattern runs through all 256 byte values, zeros and line ends included, so text
    // translation or stopping at a NUL would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    ASSERT_TRUE(os::write_file(d / "a.part", bytes));
    ASSERT_TRUE(os::write_file(d / "a.part", bytes));  // an earlier partial file is replaced
    testing_support::write(d / "a.exe", "older");
    ASSERT_TRUE(os::move_replace(d / "a.part", d / "a.exe"));
    EXPECT_FALSE(std::filesystem::exists(d / "a.part"));

    auto f = os::HeldFile::open(d / "a.exe");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->is_open());
    EXPECT_EQ(read_all(*f, 65536), bytes);
    // Moving hands over the open file: the source must report closed, while the new owner can
    // still close it.
    auto moved = std::move(*f);
    EXPECT_FALSE(f->is_open());
    moved.close();
    EXPECT_FALSE(moved.is_open());
}

TEST(InstallerFiles, FailuresAreSystemErrors) {
    TempDir d;
    auto open = os::HeldFile::open(d / "none.exe");
    ASSERT_FALSE(open);
    EXPECT_TRUE(os::not_found(open.error()));
    auto w = os::write_file(d / "no" / "folder.part", "x");
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().text().find(" (os error "), std::string::npos);
    EXPECT_FALSE(os::move_replace(d / "none.part", d / "none.exe"));
}

}  // namespace
