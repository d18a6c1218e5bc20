// Finding game settings files, the decoding half: account names, their order, the Steam folder value
// and Steam's library list; and the sensitivity readers over real-shaped files.
#include <gtest/gtest.h>

#include "app/src/games/locate.h"
#include "app/src/games/sens.h"
#include "platform/tests/support/testing.h"

namespace {

using games::Account;

// A name passes with ASCII letters, digits, "_" and "-" only, or with digits only when that flag
// is set, and with a length from min_len up to 80 bytes.
TEST(GamesLocate, AccountNames) {
    struct C {
        std::string name;
        std::size_t min_len;
        bool digits;
        bool ok;
    };
    // min_len cannot lower the limit below 2: "7" fails with 1 and the empty name fails with 0.
    // The limit of 8 is what keeps out a folder such as "Windows", which has seven letters and
    // would otherwise pass.
    const C cases[] = {
        {"12345", 1, true, true},           // a Steam account
        {"abc", 1, true, false},            // not digits
        {"7", 1, true, false},              // shorter than 2
        {std::string(80, 'a'), 2, false, true},
        {std::string(81, 'a'), 2, false, false},
        {"a b", 2, false, false},
        {"Main_Account-2", 2, false, true},  // a Siege account
        {"abcdefg", 8, false, false},       // 7 bytes: not a Valorant account
        {"abcdefgh", 8, false, true},
        {"7c2e91d4-3b5a-5f0e-9d1c-2a4b6c8d0e1f-eu", 8, false, true},
        {"Windows", 8, false, false},
        {"caf\xC3\xA9", 2, false, false},   // a letter outside ASCII
        {"a.b", 2, false, false},
        {"", 0, false, false},
    };
    for (auto& c : cases) EXPECT_EQ(games::account_name_ok(c.name, c.min_len, c.digits), c.ok) << c.name;
}

TEST(GamesLocate, AccountsSortAsBytesAndFoldedTwinsGo) {
    std::vector<Account> list = {{"b0", "x/b0"}, {"A9", "x/A9"}, {"20", "x/20"}, {"100", "x/100"},
                                 {"abc", "x/abc"}, {"ABC", "y/ABC"}, {"ab", "x/ab"}};
    // Sorting comes first and decides which twin stays. Capitals have the lower byte values, so
    // "ABC" is ahead of "abc" and is kept, although "abc" came earlier in the input.
    games::sort_accounts(list);
    std::vector<std::string> names;
    for (auto& a : list) names.push_back(a.name);
    // A9 before b0, 100 before 20; "abc" would share "ABC"'s saved copy on Windows, so it is left out
    EXPECT_EQ(names, (std::vector<std::string>{"100", "20", "A9", "ABC", "ab", "b0"}));
}

TEST(GamesLocate, SteamFolderValue) {
    // Only the slashes are turned round; the letter case stays as Steam wrote it.
    EXPECT_EQ(games::steam_text(std::string("c:/program files (x86)/steam")), "c:\\program files (x86)\\steam");
    // An empty value is treated like a missing one, so no path is built from it.
    EXPECT_EQ(games::steam_text(std::string("")), std::nullopt);
    EXPECT_EQ(games::steam_text(std::nullopt), std::nullopt);
}

// The result holds the libraries besides the Steam folder, which the caller passes in and already
// knows.
TEST(GamesLocate, LibraryList) {
    auto vdf = testing_support::fixture("platform/sim/games/steam/libraryfolders.vdf");
    // the Steam folder itself is listed again in the file, in other letter case
    EXPECT_EQ(games::library_texts("c:\\program files (x86)\\steam", vdf), (std::vector<std::string>{"D:\\SteamLibrary"}));

    // Each line tests one rule of the reader: the key must be exactly "path" and in quotes, while
    // the value may do without them.
    std::string odd = "\"libraryfolders\"\r\n{\r\n"
                      "\t\"path\"\t\t\"D:\\\\SteamLibrary\"\r\n"
                      "\t\"path\"\t\t\"d:\\\\steamlibrary\"\r\n"        // same, other case
                      "\t\"paths\"\t\t\"E:\\\\Nope\"\r\n"               // another key
                      "\tpath\t\t\"F:\\\\Nope\"\r\n"                    // key without quotes
                      "  \"path\"   \"\"\r\n"                           // empty
                      "\"path\" G:\\\\Games\\\\Steam  \r\n"             // value without quotes
                      "\t\"path\"\t\"\"\"H:\\\\Quoted\"\"\"\n"          // quotes stripped, all of them
                      "}\r\n";
    // The order is that of the file, and of two spellings of one folder the first is kept. Doubled
    // backslashes become single ones, even in the unquoted G: value, whose trailing blanks are
    // dropped too.
    EXPECT_EQ(games::library_texts("C:\\Steam", odd),
              (std::vector<std::string>{"D:\\SteamLibrary", "G:\\Games\\Steam", "H:\\Quoted"}));
    EXPECT_TRUE(games::library_texts("C:\\Steam", "").empty());
}

TEST(GamesSens, ReadersOverRealFiles) {
    auto fixture = [](const char* rel) { return testing_support::fixture(std::string("platform/sim/games/") + rel); };
    EXPECT_EQ(games::cs2_sens(fixture("cs2/cs2_user_convars_0_slot0.vcfg")), 1.25);
    EXPECT_EQ(games::apex_sens(fixture("apex/settings.cfg")), 2.5);
    EXPECT_EQ(games::r6_sens(fixture("r6/GameSettings.ini")), 10.0);  // 25 x 0.008 / 0.02
}

// A sensitivity has to be above zero and below 10000; anything else counts as not found.
TEST(GamesSens, Rules) {
    struct C {
        const char* what;
        // A plain function pointer lets one table hold cases for all three readers.
        std::optional<double> (*read)(std::string_view);
        std::string text;
        std::optional<double> want;
    };
    // For cs2 the first line of the right form decides: "0" gives nothing even though "3" follows,
    // but a line without value quotes is passed over and "4" is used. For r6 the result is yaw x
    // unit / 0.02, and a missing or negative unit counts as 0.02, so 25 stays 25. Rounding is to
    // three decimals: 7 x 0.0300001 / 0.02 = 10.500035 becomes 10.5. 2.0625 is exact in binary, a
    // true half, and goes up to 2.063.
    const C cases[] = {
        {"cs2 tabs", games::cs2_sens, "\t\"sensitivity\"\t\t\"1.25\"\n", 1.25},
        {"cs2 key case", games::cs2_sens, "\"Sensitivity\" \"2\"\r\n", 2.0},
        {"cs2 zero", games::cs2_sens, "\"sensitivity\" \"0\"\n\"sensitivity\" \"3\"\n", std::nullopt},  // first decides
        {"cs2 not a number", games::cs2_sens, "\"sensitivity\" \"abc\"\n", std::nullopt},
        {"cs2 longer key", games::cs2_sens, "\"zoom_sensitivity_ratio\" \"1.2\"\n\"sensitivity\" \"0.8\"\n", 0.8},
        {"cs2 no value quotes", games::cs2_sens, "\"sensitivity\" 2\n\"sensitivity\" \"4\"\n", 4.0},
        {"cs2 none", games::cs2_sens, "\"config\"\n{\n}\n", std::nullopt},
        {"apex", games::apex_sens, "mouse_sensitivity \"2.5\"\n", 2.5},
        {"apex ads only", games::apex_sens, "mouse_sensitivity_ads \"1.0\"\n", std::nullopt},
        {"apex key alone", games::apex_sens, "mouse_sensitivity\n", std::nullopt},
        {"apex 10000", games::apex_sens, "mouse_sensitivity \"10000\"\n", std::nullopt},
        {"apex 1e4", games::apex_sens, "mouse_sensitivity 1e4\n", std::nullopt},
        {"apex inf", games::apex_sens, "mouse_sensitivity inf\n", std::nullopt},
        {"apex hex", games::apex_sens, "mouse_sensitivity 0x10\n", std::nullopt},
        {"apex plus", games::apex_sens, "mouse_sensitivity +2\n", 2.0},
        {"r6", games::r6_sens, "MouseYawSensitivity=25\nMouseSensitivityMultiplierUnit=0.008000\n", 10.0},
        {"r6 default unit", games::r6_sens, "MouseYawSensitivity=25\n", 25.0},
        {"r6 bad unit", games::r6_sens, "MouseYawSensitivity=25\nMouseSensitivityMultiplierUnit=-1\n", 25.0},
        {"r6 yaw zero", games::r6_sens, "MouseYawSensitivity=0\n", std::nullopt},
        {"r6 three decimals, half away from zero", games::r6_sens,
         "MouseYawSensitivity=7\nMouseSensitivityMultiplierUnit=0.0300001\n", 10.5},
        {"r6 half rounds up", games::r6_sens, "MouseYawSensitivity=2.0625\n", 2.063},
    };
    // No tolerance is allowed, so a reader that skipped the rounding would fail the 10.5 case.
    for (auto& c : cases) EXPECT_EQ(c.read(c.text), c.want) << c.what;
}

}  // namespace
