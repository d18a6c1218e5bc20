// Lowering and restoring game settings on a real Windows folder tree (under Wine in CI): Steam found
// through the current user's SteamPath value, a second library named in libraryfolders.vdf, Apex in the
// Saved Games known folder, the real read-only attribute and MoveFileExW replacing the files.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/src/games/games.h"
#include "app/src/games/locate.h"
#include "app/src/games/sens.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::write;

constexpr const char* steam_key = "Software\\Valve\\Steam";

// A failed read comes back as text, so a comparison prints the reason instead of stopping the test
// at this point.
std::string read(const fs::path& p) {
    auto b = os::read_file(p);
    return b ? *b : "unreadable: " + b.error().text();
}

// Builds the whole tree for each test. The member order matters: steam, library and data are
// initialised from base, so base has to be declared before them.
struct GamesWindowsTree : ::testing::Test {
    testing_support::TempDir base;
    fs::path steam = base / "Steam";
    fs::path library = base / "Library";
    // The tests look for the saved originals under this folder, at base/data, so nothing there
    // outlives the temporary directory's tree.
    testing_support::ScopedEnv data{"KORVELIN_DATA", (base / "data").string()};
    // Empty means the value was not there. had_key then tells a key without SteamPath from no key
    // at all, and TearDown needs all three cases.
    std::optional<os::reg::Value> old_path;
    bool had_key = false;
    fs::path apex_dir;
    // Set only after SetUp has seen that the Apex folder does not exist, so TearDown cannot delete
    // settings that were there before the test.
    bool apex_made = false;

    void SetUp() override {
        // Both registry facts are taken before SteamPath is overwritten below; read later, they
        // would describe the test's own value.
        had_key = os::reg::key_exists(os::reg::Root::hkcu, steam_key);
        if (auto v = os::reg::get(os::reg::Root::hkcu, steam_key, "SteamPath")) old_path = *v;
        // Steam's own spelling: forward slashes, lower case
        auto text = os::ascii_lower(os::utf8_of(steam));
        std::replace(text.begin(), text.end(), '\\', '/');
        ASSERT_TRUE(os::reg::set(os::reg::Root::hkcu, steam_key, "SteamPath", os::reg::sz(text)));

        auto cs2 = fixture("platform/sim/games/cs2/cs2_video.txt");
        // As bytes, 1204993377 sorts before 88273451 although it is the larger number. The first
        // test relies on this to check the account order.
        for (auto* account : {"88273451", "1204993377"}) write(steam / "userdata" / account / "730/local/cfg/cs2_video.txt", cs2);
        std::string lib = os::utf8_of(library);
        std::string escaped;
        // Backslashes are doubled inside a quoted VDF value: C:\a is written as C:\\a.
        for (char c : lib) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        write(steam / "steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"" + escaped + "\"\r\n\t}\r\n}\r\n");
        write(library / "steamapps/common/Deadlock/game/citadel/cfg/video.txt", fixture("platform/sim/games/deadlock/video.txt"));

        auto saved = games::places().saved_games;
        ASSERT_TRUE(saved);
        apex_dir = *saved / "Respawn" / "Apex" / "local";
        // This folder is the user's real one, outside base. A failure here ends SetUp with
        // apex_made still false; TearDown runs all the same and leaves the folder alone.
        ASSERT_FALSE(fs::exists(apex_dir)) << "this prefix has an Apex install already";
        apex_made = true;
        write(apex_dir / "videoconfig.txt", fixture("platform/sim/games/apex/videoconfig.txt"));
        write(apex_dir / "settings.cfg", fixture("platform/sim/games/apex/settings.cfg"));
    }
    void TearDown() override {
        // Puts the registry back as it was: the old value if there was one, no value if the key
        // stood without it, no key if there was none.
        if (old_path)
            (void)os::reg::set(os::reg::Root::hkcu, steam_key, "SteamPath", *old_path);
        else if (had_key)
            (void)os::reg::remove_value(os::reg::Root::hkcu, steam_key, "SteamPath");
        else
            (void)os::reg::remove_key(os::reg::Root::hkcu, steam_key);
        if (apex_made) {
            std::error_code ec;
            // Windows does not delete a file that carries the read-only attribute, and one test
            // sets it, so it is cleared before the removal.
            for (auto& f : {apex_dir / "videoconfig.txt", apex_dir / "settings.cfg"})
                ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            fs::remove_all(apex_dir.parent_path().parent_path(), ec);
        }
    }
};

TEST_F(GamesWindowsTree, FindsTheFilesThroughTheRegistryAndTheKnownFolder) {
    auto cs2 = games::locate("cs2");
    ASSERT_EQ(cs2.size(), 2u);
    EXPECT_EQ(cs2[0].name, "1204993377");
    // Compares the files themselves, not the spelling of their paths: SteamPath was written in
    // lower case with forward slashes.
    EXPECT_TRUE(fs::equivalent(cs2[1].path, steam / "userdata/88273451/730/local/cfg/cs2_video.txt"));
    auto deadlock = games::locate("deadlock");
    ASSERT_EQ(deadlock.size(), 1u);
    EXPECT_TRUE(fs::equivalent(deadlock[0].path, library / "steamapps/common/Deadlock/game/citadel/cfg/video.txt"));
    EXPECT_EQ(games::locate("apex").size(), 1u);
    auto sens = games::sensitivities();
    ASSERT_GE(sens.size(), 1u);
    EXPECT_EQ(sens[0].id, "apex");
    EXPECT_EQ(sens[0].sens, 2.5);
}

TEST_F(GamesWindowsTree, LowersAndPutsBackExactly) {
    auto first = steam / "userdata/1204993377/730/local/cfg/cs2_video.txt";
    auto apex = apex_dir / "videoconfig.txt";
    auto cs2_before = read(first), apex_before = read(apex);

    for (auto* id : {"cs2", "apex"}) {
        SCOPED_TRACE(id);
        auto one = games::apply(id, 1);
        ASSERT_TRUE(one) << one.error();
        EXPECT_TRUE(one->applied);
        // Level 2 goes over a file already at level 1. The saved copy must still hold the text
        // from before level 1, which is checked below.
        auto two = games::apply(id, 2);
        ASSERT_TRUE(two) << two.error();
        EXPECT_EQ(two->level, 2);
    }
    EXPECT_EQ(read(first), fixture("app/tests/data/games/cs2.level2"));
    EXPECT_EQ(read(apex), fixture("app/tests/data/games/apex.level2"));
    // cs2_before was read from the other account's file. It serves here because SetUp gave both
    // accounts the same text.
    EXPECT_EQ(read(base / "data/cs2-originals/88273451.txt"), cs2_before);
    EXPECT_EQ(games::applied(), (std::vector<std::string>{"cs2", "apex"}));

    for (auto* id : {"cs2", "apex"}) {
        auto back = games::revert(id);
        ASSERT_TRUE(back) << back.error();
        EXPECT_FALSE(back->applied);
    }
    EXPECT_EQ(read(first), cs2_before);
    EXPECT_EQ(read(apex), apex_before);
    EXPECT_FALSE(fs::exists(first.parent_path() / "cs2_video.korvelin"));
    // is_empty throws for a missing path, so this also needs the folder itself to remain after the
    // revert.
    EXPECT_TRUE(fs::is_empty(base / "data/cs2-originals"));
}

TEST_F(GamesWindowsTree, AReadOnlyFileIsRefusedAndNothingChanges) {
    auto apex = apex_dir / "videoconfig.txt";
    auto before = read(apex);
    ASSERT_TRUE(::SetFileAttributesW(apex.c_str(), FILE_ATTRIBUTE_READONLY));
    auto r = games::apply("apex", 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Apex Legends's settings file " + os::utf8_of(apex) +
                             " is read-only, so nothing was changed. Clear Read-only in the file's properties, then try again.");
    EXPECT_EQ(read(apex), before);
    // With no originals folder made, the refusal must come before any copy is saved.
    EXPECT_FALSE(fs::exists(base / "data/apex-originals"));
}

}  // namespace
