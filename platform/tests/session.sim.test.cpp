// Where the Linux program keeps its data when nothing says: the user's own data folder, or, without a
// home, a folder in the shared temporary folder that only this user may enter.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/sim/session.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

struct Pinned {
    fs::path dir;
    unsigned mode = 0;
    bool link = false;
};

Pinned pinned() {
    ScopedEnv data("KORVELIN_DATA", std::nullopt);
    sim::pin_data_folder();
    Pinned p;
    p.dir = os::env("KORVELIN_DATA").value_or("");
    struct stat st {};
    if (::lstat(p.dir.c_str(), &st) == 0) {
        p.mode = st.st_mode & 0777;
        p.link = S_ISLNK(st.st_mode);
    }
    return p;
}

TEST(DataFolder, TheUsersOwnDataFolderWhenThereIsOne) {
    TempDir t;
    ScopedEnv xdg("XDG_DATA_HOME", (t / "share").string());
    auto p = pinned();
    EXPECT_EQ(p.dir, t / "share" / "Korvelin");
    EXPECT_EQ(p.mode, 0700u);
    EXPECT_EQ(fs::status(t / "share").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(DataFolder, WithoutAHomeATemporaryFolderNoOneElseCanHaveMade) {
    TempDir t;
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv tmp("TMPDIR", t.path().string());
    auto name = t / ("Korvelin-" + std::to_string(::getuid()));

    auto fresh = pinned();  // nothing there yet: the plain name, made 0700
    EXPECT_EQ(fresh.dir, name);
    EXPECT_EQ(fresh.mode, 0700u);

    // the name opened to everyone, or a link someone put there: a new folder of our own instead
    ASSERT_EQ(::chmod(name.c_str(), 0777), 0);
    auto opened = pinned();
    EXPECT_NE(opened.dir, name);
    EXPECT_EQ(opened.mode, 0700u);
    fs::remove(name);
    fs::create_directory(t / "theirs");
    fs::create_directory_symlink(t / "theirs", name);
    auto linked = pinned();
    EXPECT_NE(linked.dir, name);
    EXPECT_FALSE(linked.link);
    EXPECT_EQ(linked.mode, 0700u);
    EXPECT_EQ(linked.dir.parent_path(), t.path());
}

}  // namespace
