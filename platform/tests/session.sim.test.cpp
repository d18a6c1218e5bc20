// Where the Linux program keeps its data when nothing says: the user's own data folder, or, without a
// home, a folder in the shared temporary folder that only this user may enter; and the cluttered drive
// a first start finds.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/sim/machine.h"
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

// A first start's drive: each leftover file at its size and age, its birth time in the machine as
// saved on disk (another process reads it from there), its bytes zeros.
TEST(FreshDrive, LeftoverFilesHaveTheirSizesAgesAndBirthTimes) {
    TempDir t;
    ASSERT_TRUE(sim::attach(t / "sim-machine.json"));
    sim::furnish_drive();
    struct Case {
        const char* below;
        std::uintmax_t size;
        double days;
    };
    const Case cases[] = {
        {"Users/Player/AppData/Local/Temp/setup_log_2291.txt", 48 * 1024, 12},
        {"Users/Player/AppData/Local/Temp/SteamSetup/package_4411.tmp", 18 << 20, 25},
        {"Users/Player/AppData/Local/Temp/discord_update.tmp", 2 << 20, 0.2},
        {"Users/Player/AppData/Local/CrashDumps/cs2.exe.8812.dmp", 11 << 20, 16},
    };
    auto text = os::read_file(t / "sim-machine.json");
    ASSERT_TRUE(text);
    auto saved = sim::from_json(*text);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto& c : cases) {
        SCOPED_TRACE(c.below);
        auto p = sim::drive_path(c.below);
        ASSERT_EQ(fs::file_size(p), c.size);
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        auto secs = st.st_mtim.tv_sec;
        EXPECT_NEAR(double(now - secs) / 86400.0, c.days, 0.01);
        auto it = saved.filesys.created.find(c.below);
        ASSERT_NE(it, saved.filesys.created.end());
        EXPECT_EQ(it->second, (std::uint64_t(secs) + 11644473600ull) * 10000000ull);
        std::ifstream f(p, std::ios::binary);
        f.seekg(std::streamoff(c.size / 2));
        EXPECT_EQ(f.get(), 0);
    }
    sim::reset();
}

}  // namespace
