// Lowering and restoring game settings on the simulated PC: where each game's files are found, the
// exact round trip for every game, the refusals and bad input that must change nothing, putting back
// what a failed apply changed, the lock, and the sensitivities.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/src/boost/commands.h"
#include "app/src/games/fmt.h"
#include "app/src/games/games.h"
#include "app/src/games/locate.h"
#include "app/src/games/sens.h"
#include "app/tests/support/call.h"
#include "app/tests/support_games.h"
#include "lib/config/store.h"
#include "platform/os/files.h"

namespace {

namespace fs = std::filesystem;
using games::GameState;
using games_testing::GamesPc;
using testing_support::fixture;
using testing_support::write;

// A failed read comes back as text starting with "unreadable: ", so a comparison against the
// expected content fails and shows the reason in its output.
std::string read(const fs::path& p) {
    auto b = os::read_file(p);
    return b ? *b : "unreadable: " + b.error().text();
}

// The expected content is kept per game and level, not per account: golden("cs2", 2) reads
// app/tests/data/games/cs2.level2. Every account of a game must therefore lower to the same text.
std::string golden(std::string_view id, int level) {
    return fixture("app/tests/data/games/" + std::string(id) + ".level" + std::to_string(level));
}

// Takes away the owner's, group's and others' write bits and leaves the read bits alone, so the
// file can still be read and compared in a snapshot afterwards.
void make_read_only(const fs::path& p) { fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove); }

// Keeps the order of the list, so the comparisons below check the order of the accounts as well as
// which ones were found.
std::vector<std::string> names(const std::vector<games::Account>& list) {
    std::vector<std::string> out;
    for (auto& a : list) out.push_back(a.name);
    return out;
}

TEST_F(GamesPc, FindsEveryGamesFilesWhereTheGameKeepsThem) {
    struct Row {
        const char* id;
        std::vector<std::string> accounts;
        fs::path first;
    };
    // Account names are listed in text order, not by number: "1204993377" comes before "88273451"
    // because '1' sorts before '8'. Only the first account's path is spelled out in a row.
    const Row rows[] = {
        {"valorant", {"7c2e91d4-3b5a-5f0e-9d1c-2a4b6c8d0e1f-eu", "e0f1a2b3-c4d5-5e6f-8a9b-0c1d2e3f4a5b-na"},
         local / "VALORANT/Saved/Config/7c2e91d4-3b5a-5f0e-9d1c-2a4b6c8d0e1f-eu/Windows/GameUserSettings.ini"},
        // the Steam folder comes from SteamPath as Steam writes it: lower case, forward slashes
        {"cs2", {"1204993377", "88273451"}, steam / "userdata/1204993377/730/local/cfg/cs2_video.txt"},
        {"fortnite", {"local"}, local / "FortniteGame/Saved/Config/WindowsClient/GameUserSettings.ini"},
        {"apex", {"local"}, saved_games / "Respawn/Apex/local/videoconfig.txt"},
        {"overwatch", {"local"}, documents / "Overwatch/Settings/Settings_v0.ini"},
        {"r6", {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "c5d6e7f8-09a1-4b2c-8d3e-4f5a6b7c8d9e"},
         documents / "My Games/Rainbow Six - Siege/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/GameSettings.ini"},
        {"rivals", {"local"}, local / "Marvel/Saved/Config/Windows/GameUserSettings.ini"},
        {"rocketleague", {"local"}, documents / "My Games/Rocket League/TAGame/Config/TASystemSettings.ini"},
        // the second library, on D:, is named by libraryfolders.vdf
        {"deadlock", {"steam"}, d_drive / "SteamLibrary/steamapps/common/Deadlock/game/citadel/cfg/video.txt"},
        {"dota2", {"steam"}, steam / "steamapps/common/dota 2 beta/game/dota/cfg/video.txt"},
        {"pubg", {"local"}, local / "TslGame/Saved/Config/WindowsNoEditor/GameUserSettings.ini"},
        {"thefinals", {"local"}, local / "Discovery/Saved/Config/WindowsClient/GameUserSettings.ini"},
        {"arcraiders", {"local"}, local / "PioneerGame/Saved/Config/WindowsClient/GameUserSettings.ini"},
        {"bf6", {"settings"}, documents / "Battlefield 6/settings/PROFSAVE_profile"},
        {"tarkov", {"local"}, roaming / "Battlestate Games/Escape from Tarkov/Settings/Graphics.ini"},
        {"warthunder", {"steam"}, d_drive / "SteamLibrary/steamapps/common/War Thunder/config.blk"},
    };
    // A game added to the table makes this fail until it has a row here, so no game goes without a
    // check of its location.
    ASSERT_EQ(std::size(rows), games::fmt::all().size());
    for (auto& r : rows) {
        SCOPED_TRACE(r.id);
        auto found = games::locate(r.id);
        EXPECT_EQ(names(found), r.accounts);
        // This has to stop the test, because found[0] on the next line would read past the end of
        // an empty list.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].path, r.first);
    }
    // Ids are matched with their exact letter case, so "CS2" finds nothing although "cs2" does. An
    // unknown or empty id gives an empty list, not an error.
    for (auto* id : {"lol", "halo", "CS2", ""}) EXPECT_TRUE(games::locate(id).empty()) << id;
}

TEST_F(GamesPc, FindingRules) {
    auto cfg = [&](const std::string& account) { return steam / "userdata" / account / "730/local/cfg/cs2_video.txt"; };
    // only digit names of two characters or more are Steam accounts; a plain file named like one is not
    write(cfg("12345"), "\"video.cfg\"\n{\n}\n");
    // Both this folder and the next hold a file with the right name in the right place, so only
    // the folder name can rule them out: "abc" has letters, "7" is one digit.
    write(cfg("abc"), "x");
    write(cfg("7"), "x");
    write(steam / "userdata/99999", "a file, not a folder");
    fs::create_directories(steam / "userdata/55555");  // an account without the file
    // "12345" lands between the two existing accounts because names are compared as text: "120"
    // sorts before "123", and '1' before '8'.
    EXPECT_EQ(names(games::locate("cs2")), (std::vector<std::string>{"1204993377", "12345", "88273451"}));

    // a file of 1 MiB is no settings file; one byte less is
    auto fortnite = local / "FortniteGame/Saved/Config/WindowsClient/GameUserSettings.ini";
    fs::resize_file(fortnite, 1'048'576);
    EXPECT_TRUE(games::locate("fortnite").empty());
    fs::resize_file(fortnite, 1'048'575);
    EXPECT_EQ(games::locate("fortnite").size(), 1u);

    // War Thunder through Steam and from its own launcher: only the Steam copy counts
    write(local / "WarThunder/config.blk", "video{\n  vsync:b=yes\n}\n");
    EXPECT_EQ(games::locate("warthunder"), (std::vector<games::Account>{
                                               {"steam", d_drive / "SteamLibrary/steamapps/common/War Thunder/config.blk"}}));
    // With the Steam copy gone the same game is found under the account name "local" instead of
    // "steam". The account name is also the file name of the saved copy.
    fs::remove_all(d_drive / "SteamLibrary/steamapps/common/War Thunder");
    EXPECT_EQ(games::locate("warthunder"), (std::vector<games::Account>{{"local", local / "WarThunder/config.blk"}}));

    // Tarkov's older folder name when the newer one has no file
    auto tarkov = roaming / "Battlestate Games";
    fs::rename(tarkov / "Escape from Tarkov", tarkov / "EscapeFromTarkov");
    EXPECT_EQ(games::locate("tarkov")[0].path, tarkov / "EscapeFromTarkov/Settings/Graphics.ini");

    // Battlefield 6: the direct file first, then account folders; one called settings in any letter case
    // would share the direct file's saved copy, so it is not an account
    auto bf = documents / "Battlefield 6/settings";
    // The simulated PC runs on a file system that tells letter cases apart, so the three spellings
    // are three real folders. The folder "a" is refused too, while "p1" is accepted.
    for (auto* sub : {"settings", "Settings", "SETTINGS", "p1", "a"}) write(bf / sub / "PROFSAVE_profile", "GstRender.VSyncMode 1\n");
    // The direct file comes first although "p1" would sort before "settings", so the list is not
    // simply ordered by name.
    EXPECT_EQ(names(games::locate("bf6")), (std::vector<std::string>{"settings", "p1"}));

    // Siege account folders: a blank is not allowed, Main_Account-2 is
    auto siege = documents / "My Games/Rainbow Six - Siege";
    write(siege / "Main Account/GameSettings.ini", "x");
    write(siege / "Main_Account-2/GameSettings.ini", "x");
    // Capital letters sort before small ones, which puts "Main_Account-2" after the name starting
    // with '0' and before the one starting with 'c'.
    EXPECT_EQ(names(games::locate("r6")), (std::vector<std::string>{"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "Main_Account-2",
                                                                    "c5d6e7f8-09a1-4b2c-8d3e-4f5a6b7c8d9e"}));

    // Valorant: seven characters are too few
    write(local / "VALORANT/Saved/Config/abcdefg/Windows/GameUserSettings.ini", "x");
    // Eight characters is the shortest name accepted. It is listed between the two existing
    // accounts because '7' sorts before 'a' and 'a' before 'e'.
    write(local / "VALORANT/Saved/Config/abcdefgh/Windows/GameUserSettings.ini", "x");
    EXPECT_EQ(names(games::locate("valorant")), (std::vector<std::string>{"7c2e91d4-3b5a-5f0e-9d1c-2a4b6c8d0e1f-eu", "abcdefgh",
                                                                          "e0f1a2b3-c4d5-5e6f-8a9b-0c1d2e3f4a5b-na"}));
}

TEST_F(GamesPc, FolderSourcesThatAreMissingEmptyOrRelative) {
    {
        // an empty or relative %LOCALAPPDATA% would point into whatever folder the program started in
        testing_support::ScopedEnv empty("LOCALAPPDATA", "");
        EXPECT_TRUE(games::locate("pubg").empty());
        testing_support::ScopedEnv relative("LOCALAPPDATA", "AppData/Local");
        EXPECT_TRUE(games::locate("pubg").empty());
        testing_support::ScopedEnv unset("LOCALAPPDATA", std::nullopt);
        EXPECT_TRUE(games::locate("pubg").empty());
    }
    // without the known folders, %USERPROFILE%\Documents and %USERPROFILE%\Saved Games
    edit([](sim::Machine& m) {
        m.folders.erase("documents");
        m.folders.erase("saved_games");
    });
    EXPECT_EQ(games::locate("overwatch").size(), 1u);
    EXPECT_EQ(games::locate("apex").size(), 1u);
    {
        // The known folders are still erased from the machine at this point, so taking the profile
        // away removes the last source for both games.
        testing_support::ScopedEnv no_profile("USERPROFILE", std::nullopt);
        EXPECT_TRUE(games::locate("overwatch").empty());
        EXPECT_TRUE(games::locate("apex").empty());
    }

    // SteamPath that is no text, or empty: no Steam; a library path that is not absolute is passed over
    auto key = "HKCU\\Software\\Valve\\Steam";
    // The value exists but is a number, which must count the same as having no Steam path at all.
    edit([&](sim::Machine& m) { sim::put(m, key, "SteamPath", os::reg::dword(1)); });
    EXPECT_FALSE(games::steam_path());
    EXPECT_TRUE(games::locate("cs2").empty());
    edit([&](sim::Machine& m) { sim::put(m, key, "SteamPath", os::reg::sz("")); });
    EXPECT_FALSE(games::steam_path());
    // This spelling has capitals and backslashes, unlike the lower-case form with forward slashes
    // the fixture starts with. Both must lead to the same Steam folder.
    edit([&](sim::Machine& m) { sim::put(m, key, "SteamPath", os::reg::sz("C:\\Program Files (x86)\\Steam")); });
    // The doubled escapes leave two backslashes in the file, D:\\SteamLibrary, which is how the
    // vdf format writes a single one. The relative entry stands first, so taking it would show up
    // in the result.
    write(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"path\"\t\t\"SteamLibrary\"\n\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n}\n");
    fs::create_directories(drive / "SteamLibrary/steamapps/common/Deadlock/game/citadel/cfg");
    // A decoy: if the relative entry were resolved against the root of this drive, this file would
    // be found ahead of the one on D:.
    write(drive / "SteamLibrary/steamapps/common/Deadlock/game/citadel/cfg/video.txt", "x");
    EXPECT_EQ(games::locate("deadlock")[0].path, d_drive / "SteamLibrary/steamapps/common/Deadlock/game/citadel/cfg/video.txt");
}

// For every game: apply level 1, switch to level 2, revert, and the files are byte for byte as before.
TEST_F(GamesPc, EveryGameLowersAndComesBackExactly) {
    for (auto& row : games::fmt::all()) {
        std::string id(row.id);
        SCOPED_TRACE(id);
        // The snapshot is taken anew for each game, because the games handled earlier in the loop
        // have each left an empty originals folder behind.
        auto before = everything();
        auto accounts = games::locate(id);
        ASSERT_FALSE(accounts.empty());
        std::vector<std::string> original;
        for (auto& a : accounts) original.push_back(read(a.path));
        auto n = accounts.size();
        auto dir = games::originals_dir(id);

        auto one = games::apply(id, std::nullopt);  // no level: 1
        ASSERT_TRUE(one) << one.error();
        // The fields are found, accounts, applied, running and level, in that order.
        EXPECT_EQ(*one, (GameState{true, n, true, false, 1}));
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(read(accounts[i].path), golden(id, 1)) << accounts[i].name;
            // Each account has its own copy, named after the account plus the game's backup
            // extension, for example 1204993377.txt for cs2.
            EXPECT_EQ(read(dir / (accounts[i].name + "." + games::backup_ext(id))), original[i]);
        }
        EXPECT_EQ(read(dir / "level"), "1");

        auto two = games::apply(id, 2);
        ASSERT_TRUE(two) << two.error();
        EXPECT_EQ(two->level, 2);
        for (std::size_t i = 0; i < n; ++i) {
            // Level 2 must equal the file made from the untouched original, although the settings
            // file held level 1 just before. Apply therefore has to start from the saved copy.
            EXPECT_EQ(read(accounts[i].path), golden(id, 2));
            // If the second apply saved the file again, the copy would hold level 1 values and
            // revert could no longer restore the player's own settings.
            EXPECT_EQ(read(dir / (accounts[i].name + "." + games::backup_ext(id))), original[i]) << "the copy stays";
        }
        EXPECT_EQ(games::applied(), std::vector<std::string>{id});

        auto back = games::revert(id);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, (GameState{true, n, false, false, 0}));
        auto after = everything();
        // erase returns how many entries it removed, so this line checks that the folder exists
        // and also takes it out of the snapshot. The equality that follows then proves that the
        // copies and the level file are gone.
        EXPECT_EQ(after.erase("data/" + id + "-originals/"), 1u) << "the originals folder stays, empty";
        EXPECT_EQ(after, before);
        EXPECT_TRUE(games::applied().empty());
    }
}

TEST_F(GamesPc, ApplyAnswersAndLevels) {
    auto r = games::apply("cs2", 1);
    ASSERT_TRUE(r) << r.error();
    // The text is compared as a whole, so the order of the keys is checked along with their
    // values.
    EXPECT_EQ(store::compact(games::state_json(*r)), R"({"found":true,"accounts":2,"applied":true,"running":false,"level":1})");
    auto dir = data / "cs2-originals";
    EXPECT_TRUE(fs::exists(dir / "1204993377.txt"));
    EXPECT_TRUE(fs::exists(dir / "88273451.txt"));
    EXPECT_EQ(read(dir / "level"), "1");

    // levels never compound: 1, 2, 1 again is level 1 of the untouched file
    ASSERT_TRUE(games::apply("cs2", 2));
    ASSERT_TRUE(games::apply("cs2", 1));
    EXPECT_EQ(read(steam / "userdata/88273451/730/local/cfg/cs2_video.txt"), golden("cs2", 1));

    // Only 1 and 2 are levels. 0 is what a state reports when nothing is applied, so it is refused
    // as a request.
    EXPECT_EQ(games::apply("cs2", 3).error(), "Unknown level");
    EXPECT_EQ(games::apply("cs2", 0).error(), "Unknown level");
    EXPECT_EQ(games::apply("lol", 1).error(), "Unknown game");
    EXPECT_EQ(games::revert("lol").error(), "Unknown game");
    // Asking for the state of an unknown game is not an error: it gives a default state, whereas
    // apply and revert answer with a sentence.
    EXPECT_EQ(games::state("lol"), GameState{});

    ASSERT_TRUE(games::revert("cs2"));
    EXPECT_EQ(games::revert("cs2").error(), "There is nothing to put back. Your settings are already your own.");
    EXPECT_FALSE(fs::exists(dir / "level"));
}

TEST_F(GamesPc, AFileThatAlreadyHoldsTheValuesIsNotRewritten) {
    auto file = saved_games / "Respawn/Apex/local/videoconfig.txt";
    // The settings file starts out equal to the level 1 result, so apply has nothing to change in
    // it.
    write(file, golden("apex", 1));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    auto inode = st.st_ino;
    ASSERT_TRUE(games::apply("apex", 1));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Replacing a file by moving a temporary one over it gives the path a new inode. An unchanged
    // number shows that the file was left in place.
    EXPECT_EQ(st.st_ino, inode) << "no temporary file was moved over it";
    // The copy and the level file are still written, so the game counts as applied and can be
    // reverted like any other.
    EXPECT_EQ(read(data / "apex-originals/local.txt"), golden("apex", 1));
    EXPECT_EQ(read(data / "apex-originals/level"), "1");
}

TEST_F(GamesPc, LevelFileAndCards) {
    ASSERT_TRUE(games::apply("overwatch", 1));
    auto level = data / "overwatch-originals/level";
    // Blanks, a newline and a plus sign around 1 are accepted. Whatever is not readable as 1 or 2
    // counts as 2, including 256, which would become 0 if cut down to one byte.
    const std::pair<const char*, int> cases[] = {{" +1\n", 1}, {"2", 2}, {"3", 2}, {"256", 2}, {"one", 2}, {"", 2}};
    for (auto& [text, want] : cases) {
        write(level, text);
        EXPECT_EQ(games::state("overwatch").level, want) << text;
    }
    fs::remove(level);
    // A missing level file is treated like an unreadable one. The game still counts as applied
    // because its saved copy is there.
    EXPECT_EQ(games::state("overwatch").level, 2);

    auto cards = games::cards();
    ASSERT_EQ(cards.size(), 16u);
    EXPECT_EQ(cards[4].id, "overwatch");
    EXPECT_TRUE(cards[4].applied);
    EXPECT_EQ(cards[4].level, 2);
    EXPECT_EQ(cards[0].id, "valorant");
    EXPECT_FALSE(cards[0].applied);
    // The state of a game that is not applied has level 0, so the card must replace it with 1.
    EXPECT_EQ(cards[0].level, 1) << "a card never shows level 0";
    EXPECT_EQ(cards[0].accounts, 2u);
    auto j = store::compact(games::card_json(cards[13]));
    EXPECT_TRUE(j.starts_with(R"({"id":"bf6","name":"Battlefield 6","what":"Switches Battlefield 6 to a custom preset)")) << j;
    std::vector<std::string> keys;
    auto card = games::card_json(cards[13]);
    // The loop visits the keys in the order the object holds them, so the comparison below fixes
    // their order too.
    for (auto& [k, v] : card.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "what", "keep", "note", "levels", "found", "accounts", "applied",
                                              "running", "level"}));
    EXPECT_EQ(games::card_json(cards[13])["levels"][1]["name"], "Most FPS");
}

TEST_F(GamesPc, ARunningGameIsRefused) {
    // Only the simulated process list changes here, no file, so the refusals below can come from
    // nothing but the running program.
    edit([](sim::Machine& m) { m.processes.list.push_back({9001, 3104, "VALORANT-Win64-Shipping.exe", "C:\\Riot Games\\VALORANT\\live\\ShooterGame\\Binaries\\Win64\\VALORANT-Win64-Shipping.exe"}); });
    auto before = everything();
    EXPECT_EQ(games::apply("valorant", 1).error(),
              "Close Valorant first. It saves its own settings when it closes and would undo this.");
    EXPECT_EQ(games::revert("valorant").error(), "Close Valorant first, then put your settings back.");
    // One snapshot covers both refusals: neither call may create the originals folder, a copy or a
    // level file before it notices the running game.
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(games::state("valorant").running);
    EXPECT_TRUE(games::is_running("valorant"));
    // The check is made per game: a running Valorant does not block the others.
    EXPECT_FALSE(games::is_running("cs2"));
    auto cards = games::cards();
    EXPECT_TRUE(cards[0].running);
    EXPECT_FALSE(cards[1].running);
}

// Files Korvelin cannot handle get a sentence, and nothing at all changes: no copy, no settings file,
// no level.
TEST_F(GamesPc, BadInputChangesNothing) {
    auto pubg = local / "TslGame/Saved/Config/WindowsNoEditor/GameUserSettings.ini";
    auto copy = data / "pubg-originals/local.orig";
    const std::string format = "PUBG: Battlegrounds's settings file is in a format Korvelin does not know, so nothing was changed.";
    // Puts a zero byte after each ASCII character, so 'b' becomes 62 00, which is little-endian
    // UTF-16. Without the mark these bytes are also valid UTF-8, so a plain UTF-8 check would let
    // them through; that is why both forms are tried.
    auto utf16 = [](bool bom) {
        std::string s = bom ? "\xFF\xFE" : "";
        for (char c : std::string("[/Script/TslGame.TslGameUserSettings]\r\nbUseVSync=True\r\n")) {
            s += c;
            s += '\0';
        }
        return s;
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool revert;
        std::string sentence;
    };
    // The sentences are built here, once, while each arrange runs later in the loop. The paths
    // inside them therefore have to stay the same each time SetUp builds the PC again.
    const Case cases[] = {
        {"not UTF-8", [&] { write(pubg, "[/Script/TslGame.TslGameUserSettings]\r\nPlayerName=Jos\xE9\r\n"); }, false, format},
        {"UTF-16 with a byte-order mark", [&] { write(pubg, utf16(true)); }, false, format},
        {"UTF-16 without one", [&] { write(pubg, utf16(false)); }, false, format},
        {"too large to be a settings file", [&] { fs::resize_file(pubg, 1'048'576); }, false,
         "PUBG: Battlegrounds's settings were not found. Open the game once, then try again."},
        {"damaged copy (not text)", [&] { write(copy, "\xFF\xFE\x00"); }, false,
         "Korvelin's saved copy of PUBG: Battlegrounds's settings (" + copy.string() + ") is damaged, so nothing was changed."},
        {"damaged copy when putting back", [&] { write(copy, "[x]\r\n\xC3"); }, true,
         "Korvelin's saved copy of PUBG: Battlegrounds's settings (" + copy.string() + ") is damaged, so nothing was put back."},
        {"copy too large", [&] { write(copy, std::string(1'048'576, 'a')); }, true,
         "Korvelin's saved copy of PUBG: Battlegrounds's settings (" + copy.string() + ") is damaged, so nothing was put back."},
        {"a folder where the copy should be", [&] { fs::create_directories(copy); }, false,
         "Korvelin's saved copy of PUBG: Battlegrounds's settings (" + copy.string() + ") is damaged, so nothing was changed."},
        // a copy that is there but cannot be used is never "nothing to put back"
        {"a folder where the copy should be, putting back", [&] { fs::create_directories(copy); }, true,
         "Korvelin's saved copy of PUBG: Battlegrounds's settings (" + copy.string() + ") is damaged, so nothing was put back."},
        {"read-only settings file", [&] { make_read_only(pubg); }, false,
         "PUBG: Battlegrounds's settings file " + pubg.string() +
             " is read-only, so nothing was changed. Clear Read-only in the file's properties, then try again."},
        {"read-only settings file when putting back", [&] { write(copy, "[x]\r\n"); make_read_only(pubg); }, true,
         "PUBG: Battlegrounds's settings file " + pubg.string() +
             " is read-only, so nothing was put back. Clear Read-only in the file's properties, then try again."},
        {"a link to a file elsewhere", [&] {
             auto elsewhere = dir.path() / "cloud/GameUserSettings.ini";
             // The target holds the real settings text, so the refusal can come only from the path
             // being a link and not from its content.
             write(elsewhere, read(pubg));
             // The original must go first, because create_symlink fails when something already
             // stands at the path.
             fs::remove(pubg);
             fs::create_symlink(elsewhere, pubg);
         }, false,
         "PUBG: Battlegrounds's settings file " + pubg.string() + " is a link to a file somewhere else, so nothing was changed."},
        {"a folder where the temporary file goes", [&] { fs::create_directories(pubg.parent_path() / "GameUserSettings.korvelin"); }, false,
         "Korvelin could not write PUBG: Battlegrounds's settings, because " + (pubg.parent_path() / "GameUserSettings.korvelin").string() +
             " is in the way (a folder or a link stands there), so nothing was changed."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case removes the whole drive at its end, so the fixture is built again by hand
        // before the next one starts.
        SetUp();
        fs::remove_all(data);
        c.arrange();
        // Taken after arrange, so the planted problem is part of the snapshot: a damaged copy or a
        // blocking folder must also be left as it was.
        auto before = everything();
        auto r = c.revert ? games::revert("pubg") : games::apply("pubg", 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.sentence);
        EXPECT_EQ(everything(), before);
        // Gives back the owner's write bit that make_read_only took away, before the tree is
        // removed.
        if (fs::exists(pubg)) fs::permissions(pubg, fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(data);
        fs::remove_all(drive);
    }
}

// The first account is rewritten, the second cannot be replaced (a program holds it open): the first is
// put back and the copies this call made are gone, so the apply changed nothing.
TEST_F(GamesPc, AFailurePartWayPutsBackWhatThisCallChanged) {
    // Accounts are handled in the order locate lists them, so this one comes after 1204993377,
    // whose file has already been rewritten when the failure happens.
    auto second = steam / "userdata/88273451/730/local/cfg/cs2_video.txt";
    auto before = everything();
    int fd = ::open(second.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Stands in for another program holding the file open. flock is advisory, so it has an effect
    // only because the file code of the simulated PC looks for it. Closing the descriptor releases
    // it, which happens before the assertions that follow.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto r = games::apply("cs2", 1);
    ::close(fd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The process cannot access the file because it is being used by another process. (os error 32)");
    auto after = everything();
    // An empty originals folder may stay behind after the failed call; nothing else may differ
    // from the first snapshot.
    after.erase("data/cs2-originals/");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(games::state("cs2").applied);

    // the same when switching levels: the files keep level 1 and the level file says so
    ASSERT_TRUE(games::apply("cs2", 1));
    // This snapshot includes the saved copies and the level file of the successful apply, not just
    // the settings files.
    auto lowered = everything();
    fd = ::open(second.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(games::apply("cs2", 2));
    ::close(fd);
    // Undoing the failed switch must not remove the copies, since an earlier call made them.
    // Without them the player's own settings could not be put back.
    EXPECT_EQ(everything(), lowered);
    EXPECT_EQ(games::state("cs2").level, 1);
}

// Applying and reverting one game from several threads at once never loses the original: each call
// holds the games' lock, so no apply can save a lowered file as the "original".
TEST_F(GamesPc, ConcurrentCallsNeverLoseTheOriginal) {
    auto file = documents / "Overwatch/Settings/Settings_v0.ini";
    auto original = read(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            // Six threads make fifteen calls each, 90 in all.
            for (int i = 0; i < 15; ++i) {
                // On the same round, neighbouring threads do opposite things: thread 0 reverts on
                // even rounds while thread 1 applies. Even threads apply only on odd rounds, so
                // they ask for level 2, and odd threads ask for level 1. Results are ignored
                // because a revert that finds nothing to put back is expected here.
                if ((t + i) % 2)
                    (void)games::apply("overwatch", std::uint8_t(1 + i % 2));
                else
                    (void)games::revert("overwatch");
            }
        });
    for (auto& th : threads) th.join();
    (void)games::revert("overwatch");
    // A revert has run after all threads were joined, so the original text must be back whichever
    // call happened to come last.
    EXPECT_EQ(read(file), original);
    EXPECT_FALSE(games::state("overwatch").applied);
    // a caller holding the lock can call in (undo everything does)
    games::Lock hold;
    // The lock is already held by this same thread, so apply has to be able to take it a second
    // time; otherwise the test would hang here.
    ASSERT_TRUE(games::apply("overwatch", 1));
    ASSERT_TRUE(games::revert("overwatch"));
}

TEST_F(GamesPc, Sensitivities) {
    EXPECT_EQ(games::sensitivities(), (std::vector<games::Sens>{{"cs2", 1.25}, {"apex", 2.5}, {"r6", 10.0}}));

    // the first account's value does not count, the second's does; Siege's first account has no yaw
    write(steam / "userdata/1204993377/730/local/cfg/cs2_user_convars_0_slot0.vcfg", "\"config\"\n{\n\t\"sensitivity\"\t\t\"0\"\n}\n");
    write(steam / "userdata/88273451/730/local/cfg/cs2_user_convars_0_slot0.vcfg", "\t\t\"sensitivity\"\t\t\"2.1\"\n");
    write(documents / "My Games/Rainbow Six - Siege/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/GameSettings.ini",
          "[INPUT]\r\nMouseYawSensitivity=0\r\n");
    write(documents / "My Games/Rainbow Six - Siege/c5d6e7f8-09a1-4b2c-8d3e-4f5a6b7c8d9e/GameSettings.ini",
          "[INPUT]\r\nMouseYawSensitivity=25\r\n");
    // Apex's file is read up to 1 MiB
    auto apex = saved_games / "Respawn/Apex/local/settings.cfg";
    std::string cfg = "mouse_sensitivity \"3.5\"\r\n";
    // The setting takes 25 bytes and 1,048,551 blanks follow, exactly 1 MiB in total. That size is
    // still read here, whereas locate already refuses a settings file of that size.
    write(apex, cfg + std::string(1'048'576 - cfg.size(), ' '));
    EXPECT_EQ(games::sensitivities(), (std::vector<games::Sens>{{"cs2", 2.1}, {"apex", 3.5}, {"r6", 25.0}}));
    // One byte more and the whole file is ignored, although the setting at its start is intact.
    // Apex then drops out of the list instead of keeping an earlier value.
    write(apex, cfg + std::string(1'048'577 - cfg.size(), ' '));
    EXPECT_EQ(games::sensitivities().size(), 2u);
    write(apex, "mouse_sensitivity \"\xE9\"\r\n");  // not UTF-8
    EXPECT_EQ(games::sensitivities().size(), 2u);

    // nothing installed
    fs::remove_all(drive);
    EXPECT_TRUE(games::sensitivities().empty());
}

// The commands as the page sends them: typed arguments, the state answer, the sensitivities, and the
// Boost page's answer carrying the game cards.
TEST_F(GamesPc, Commands) {
    using testing_support::call;
    // A null level means the same as no level, which gives level 1.
    auto apply = call("game_apply", {{"id", "rivals"}, {"level", nullptr}});
    ASSERT_TRUE(apply) << apply.error();
    EXPECT_EQ(store::compact(*apply), R"({"found":true,"accounts":1,"applied":true,"running":false,"level":1})");
    // 3 is a well-formed level argument, so it gets as far as the level check and its short
    // sentence. The values tried below are refused earlier, as arguments.
    EXPECT_EQ(call("game_apply", {{"id", "rivals"}, {"level", 3}}).error(), "Unknown level");
    EXPECT_EQ(call("game_apply", {{"id", "lol"}}).error(), "Unknown game");
    // 300 does not fit in the 8-bit level, 1.5 is not whole, "1" is text and -1 is below zero.
    // Nothing is rounded, converted or wrapped around.
    for (auto bad : {cmd::json(300), cmd::json(1.5), cmd::json("1"), cmd::json(-1)}) {
        auto r = call("game_apply", {{"id", "rivals"}, {"level", bad}});
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("invalid args `level` for command `game_apply`")) << r.error();
    }
    EXPECT_EQ(games::state("rivals").level, 1) << "a refused argument changes nothing";
    auto back = call("game_revert", {{"id", "rivals"}});
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(store::compact(*back), R"({"found":true,"accounts":1,"applied":false,"running":false,"level":0})");
    EXPECT_EQ(call("game_revert", {{"id", "rivals"}}).error(), "There is nothing to put back. Your settings are already your own.");

    EXPECT_EQ(store::compact(*call("game_sens")), R"([{"id":"cs2","sens":1.25},{"id":"apex","sens":2.5},{"id":"r6","sens":10.0}])");

    // The Boost page gets its game cards through this registered function, so it has to be set
    // before boosts is called.
    boost::set_game_cards(&games::cards_json);
    ASSERT_TRUE(games::apply("tarkov", 2));
    auto boosts = call("boosts");
    // Cleared before the first assertion on the answer, so a failure there cannot leave the
    // function registered for the tests that run afterwards.
    boost::set_game_cards({});
    ASSERT_TRUE(boosts) << boosts.error();
    auto& cards = (*boosts)["games"];
    ASSERT_EQ(cards.size(), 16u);
    // The cards follow the order of the games table, so the positions are fixed: 1 is cs2 and 14
    // is tarkov.
    EXPECT_EQ(cards[14]["id"], "tarkov");
    EXPECT_EQ(cards[14]["applied"], true);
    EXPECT_EQ(cards[14]["level"], 2);
    EXPECT_EQ(cards[1]["accounts"], 2);
    EXPECT_EQ(cards[1]["name"], "Counter-Strike 2");
}

TEST(GamesTemp, TemporaryNames) {
    // The extension is replaced when there is one; a name without one, like the next, gets
    // .korvelin added. The folder stays the same, so the finished file can be moved over the
    // settings file without leaving its folder.
    EXPECT_EQ(games::temp_path("C/Game/GameUserSettings.ini"), fs::path("C/Game/GameUserSettings.korvelin"));
    EXPECT_EQ(games::temp_path("C/Battlefield 6/settings/PROFSAVE_profile"), fs::path("C/Battlefield 6/settings/PROFSAVE_profile.korvelin"));
    // The extension is set per game and does not always follow the settings file: Fortnite and
    // PUBG both use an .ini file, yet their copies end in .ini and .orig. Changing one would leave
    // copies already saved under the old name unfound.
    EXPECT_EQ(games::backup_ext("cs2"), "txt");
    EXPECT_EQ(games::backup_ext("fortnite"), "ini");
    EXPECT_EQ(games::backup_ext("bf6"), "orig");
}

}  // namespace
