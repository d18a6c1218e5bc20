// Contract of the file seam (both builds).
#include <gtest/gtest.h>

#include <thread>

#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

using testing_support::TempDir;

namespace {

TEST(Files, ReadMissingIsNotFound) {
    TempDir d;
    auto r = os::read_file(d / "none.json");
    // An assertion and not an expectation, because error() below may be called only on a failed
    // result.
    ASSERT_FALSE(r);
    EXPECT_TRUE(os::not_found(r.error()));
    EXPECT_NE(r.error().text().find(" (os error "), std::string::npos);
}

TEST(Files, WriteReplaceCreatesAndReplaces) {
    TempDir d;
    auto p = d / "state.json";
    ASSERT_TRUE(os::write_replace(p, "first"));
    EXPECT_EQ(*os::read_file(p), "first");
    // The length is given so that the zero byte stays in; from a plain literal the string would
    // end after "sec".
    ASSERT_TRUE(os::write_replace(p, std::string("sec\0nd", 6)));
    EXPECT_EQ(*os::read_file(p), std::string("sec\0nd", 6));
    // nothing but the file itself is left in the folder
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++n;
    EXPECT_EQ(n, 1);
}

TEST(Files, FailedReplaceLeavesTheOldFileAndNoTemporary) {
    TempDir d;
    // the target is a folder: the replacing rename must fail
    std::filesystem::create_directories(d / "state.json" / "inner");
    auto r = os::write_replace(d / "state.json", "new");
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::filesystem::is_directory(d / "state.json" / "inner"));
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++n;
    // The one entry is the state.json folder itself; a temporary left behind would make it 2.
    EXPECT_EQ(n, 1);
}

TEST(Files, WriteIntoMissingFolderFails) {
    TempDir d;
    // write_replace makes no parent folders, so a caller has to call create_dirs first.
    EXPECT_FALSE(os::write_replace(d / "no" / "such" / "x.json", "x"));
}

TEST(Files, TemporaryNamesAreUniquePerWrite) {
    TempDir d;
    auto a = os::temp_name_for(d / "x.json");
    auto b = os::temp_name_for(d / "x.json");
    // Neither file has been created, so the names differ without the first one being found on
    // disk.
    EXPECT_NE(a, b);
    // A temporary beside its target is on the same file system, where a rename can replace the
    // target in one step.
    EXPECT_EQ(a.parent_path(), d.path());
}

TEST(Files, ConcurrentWritersNeverLeaveAMixedFile) {
    TempDir d;
    auto p = d / "shared.json";
    // One letter per writer: a mixed file would hold both letters, and a cut-off one would have
    // the wrong length.
    std::string big_a(200000, 'a'), big_b(200000, 'b');
    std::thread t1([&] {
        // The result is dropped, because the test asks nothing of a single write, only what the
        // file holds once both threads have ended.
        for (int i = 0; i < 20; ++i) (void)os::write_replace(p, big_a);
    });
    std::thread t2([&] {
        for (int i = 0; i < 20; ++i) (void)os::write_replace(p, big_b);
    });
    t1.join();
    t2.join();
    auto back = os::read_file(p);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == big_a || *back == big_b);
}

TEST(Files, CreateDirsAndRemove) {
    TempDir d;
    ASSERT_TRUE(os::create_dirs(d / "a" / "b"));
    ASSERT_TRUE(os::create_dirs(d / "a" / "b"));  // existing is fine
    testing_support::write(d / "a" / "f", "x");
    EXPECT_FALSE(os::create_dirs(d / "a" / "f"));  // a file is in the way
    ASSERT_TRUE(os::remove_file(d / "a" / "f"));
    ASSERT_TRUE(os::remove_file(d / "a" / "f"));  // missing is fine
}

}  // namespace
