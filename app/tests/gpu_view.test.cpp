// The graphics report's readings of files: the games' Reflex settings in their real-shaped settings
// files, "key=value" lines, Steam's library list, the bounded text reader, the Reflex rows and the
// vendor guides.
#include <gtest/gtest.h>

#include "app/src/gpu/view.h"
#include "platform/tests/support/testing.h"

namespace {

using testing_support::TempDir;

TEST(GpuView, ReflexSettingsInTheGamesOwnFiles) {
    // In value, 0 is off, 1 is on and 2 is on with Boost. No value means the file gives no usable
    // answer, which is kept apart from off.
    struct Case {
        const char* game;
        std::string text;
        std::optional<std::uint8_t> value;
    };
    // Both base texts lack the Reflex key, so the line a case adds decides its result. The cs2
    // text leaves its brace open, and some cases do not close it, yet their value is still read.
    const std::string fortnite = "[/Script/FortniteGame.FortGameUserSettings]\r\nFrameRateLimit=240.000000\r\n";
    const std::string cs2 = "\"VideoConfig\"\r\n{\r\n\t\"setting.fullscreen\"\t\t\"1\"\r\n";
    // A number above 2, such as 7, counts as 2, but one that does not fit in 8 bits is refused:
    // 300 gives no value instead of wrapping to 44. For cs2 an empty value is passed over and the
    // next line with the key counts.
    const Case cases[] = {
        {"fortnite", fortnite + "LatencyTweak2=2\r\n", 2},
        {"fortnite", fortnite + "  latencytweak2 = 1 \r\n", 1},  // the key in any case, blanks around
        {"fortnite", fortnite + "LatencyTweak2=7\r\n", 2},       // counts as "with Boost"
        {"fortnite", fortnite + "LatencyTweak2=+1\r\n", 1},
        {"fortnite", fortnite + "LatencyTweak2=-1\r\n", std::nullopt},
        {"fortnite", fortnite + "LatencyTweak2=1.0\r\n", std::nullopt},
        {"fortnite", fortnite + "LatencyTweak2=300\r\n", std::nullopt},
        {"fortnite", fortnite + "LatencyTweak2=\r\n", std::nullopt},
        {"fortnite", fortnite + "LatencyTweak2=0\r\nLatencyTweak2=2\r\n", 0},  // the first line wins
        {"fortnite", fortnite, std::nullopt},
        {"rivals", "[/Script/Marvel.MarvelGameUserSettings]\nbNvidiaReflex=TRUE\n", 1},
        {"rivals", "[/Script/Marvel.MarvelGameUserSettings]\nbNvidiaReflex=1\n", 0},  // only "true" is on
        {"rivals", "[/Script/Marvel.MarvelGameUserSettings]\nbNvidiaReflex=False\n", 0},
        {"rivals", "[/Script/Marvel.MarvelGameUserSettings]\nbUseVSync=False\n", std::nullopt},
        {"cs2", cs2 + "\t\"setting.r_low_latency\"\t\t\"1\"\r\n}\r\n", 1},
        {"cs2", cs2 + "\t\"setting.r_low_latency\"\t\t\"2\"\n}\n", 2},
        {"cs2", cs2 + "\t\"setting.r_low_latency\"\t\t\"0\"\r\n", 0},
        {"cs2", cs2 + "\tsetting.r_low_latency 1\r\n", std::nullopt},  // without quotes the whole line is the key
        {"cs2", cs2 + "\t\"setting.r_low_latency_boost\"\t\t\"1\"\r\n", std::nullopt},
        {"cs2", cs2 + "\t\"setting.r_low_latency\"\t\t\"\"\r\n\t\"setting.r_low_latency\"\t\"1\"\r\n", 1},
        {"cs2", cs2 + "\t\"setting.r_low_latency\"\t\t\"x\"\r\n", std::nullopt},
        {"apex", "setting.r_low_latency \"1\"\n", std::nullopt},  // no other game is read
    };
    for (auto& c : cases) EXPECT_EQ(gpu::reflex_value(c.game, c.text), c.value) << c.game << ": " << c.text;
}

// With one account at 2 and another at 0 the answer is 0, so a single account with Reflex off is
// enough to report it. Files that are missing or lack the key are left out and do not count as 0;
// if no file gives a value, there is no result.
TEST(GpuView, TheSmallestValueOfEveryAccountCounts) {
    TempDir dir;
    testing_support::write(dir / "a" / "GameUserSettings.ini", "[x]\r\nLatencyTweak2=2\r\n");
    testing_support::write(dir / "b" / "GameUserSettings.ini", "[x]\r\nLatencyTweak2=0\r\n");
    testing_support::write(dir / "c" / "GameUserSettings.ini", "[x]\r\nFrameRateLimit=0\r\n");
    EXPECT_EQ(gpu::reflex_setting("fortnite", {dir / "a" / "GameUserSettings.ini", dir / "b" / "GameUserSettings.ini",
                                               dir / "missing.ini", dir / "c" / "GameUserSettings.ini"}),
              0);
    EXPECT_EQ(gpu::reflex_setting("fortnite", {dir / "a" / "GameUserSettings.ini"}), 2);
    EXPECT_EQ(gpu::reflex_setting("fortnite", {dir / "c" / "GameUserSettings.ini", dir / "a"}), std::nullopt);
}

TEST(GpuView, TextFilesAreReadUpToOneMegabyte) {
    TempDir dir;
    // The limit is 1024 times 1024 bytes, inclusive. A file one byte longer gives nothing at all,
    // not its first megabyte, so a cut-off text cannot pass for a whole one.
    testing_support::write(dir / "exact", std::string(1'048'576, 'a'));
    testing_support::write(dir / "over", std::string(1'048'577, 'a'));
    // The literal is split because a b right after \xff would be taken as another hex digit. The
    // byte 0xFF cannot occur in UTF-8, so the reader puts U+FFFD in its place, the three bytes EF
    // BF BD, and keeps the rest.
    testing_support::write(dir / "bad", "a\xff" "b");
    EXPECT_EQ(gpu::read_text(dir / "exact")->size(), 1'048'576u);
    EXPECT_EQ(gpu::read_text(dir / "over"), std::nullopt);
    EXPECT_EQ(gpu::read_text(dir.path()), std::nullopt);  // a folder
    EXPECT_EQ(gpu::read_text(dir / "none"), std::nullopt);
    EXPECT_EQ(gpu::read_text(dir / "bad"), "a\xEF\xBF\xBD" "b");
}

TEST(GpuView, KeyValueLines) {
    // Blanks around the key and the value go, those inside the value stay. The line that starts
    // with = has an empty key, and a line without = has no key, so asking for it finds nothing.
    const std::string ini = "[Section]\nA=1=2\n  b  =  x y  \r\n=z\nnoequals\n[Other]\nB=late\n";
    EXPECT_EQ(gpu::line_value(ini, "a"), "1=2");  // only the first "=" counts
    EXPECT_EQ(gpu::line_value(ini, "B"), "x y");  // the first match anywhere, sections not looked at
    EXPECT_EQ(gpu::line_value(ini, ""), "z");
    EXPECT_EQ(gpu::line_value(ini, "noequals"), std::nullopt);
}

TEST(GpuView, SteamsLibraryFolders) {
    const std::string vdf =
        "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n"
        "\t\t\"label\"\t\t\"\"\r\n\t\t\"apps\"\r\n\t\t{\r\n\t\t\t\"730\"\t\t\"36453187281\"\r\n\t\t}\r\n\t}\r\n"
        "\t\"1\"\r\n\t{\r\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\r\n\t\t\"label\"\t\t\"Games\"\r\n\t}\r\n}\r\n";
    // Steam's own folder comes first and the listed ones follow in file order. The file lists
    // Steam's folder too, so it appears twice: duplicates are kept. Backslashes are doubled in the
    // file and single in the result.
    EXPECT_EQ(gpu::library_folders("C:\\Program Files (x86)\\Steam", vdf),
              (std::vector<std::string>{"C:\\Program Files (x86)\\Steam\\steamapps",
                                        "C:\\Program Files (x86)\\Steam\\steamapps", "D:\\SteamLibrary\\steamapps"}));
    // Without a library file Steam's own folder is still returned, and a backslash at its end is
    // not doubled.
    EXPECT_EQ(gpu::library_folders("C:\\Steam\\", std::nullopt), (std::vector<std::string>{"C:\\Steam\\steamapps"}));
    // 20 libraries: Steam's own folder and the first 15
    std::string many;
    for (int i = 0; i < 20; ++i) many += "\t\t\"path\"\t\t\"E:\\\\Lib" + std::to_string(i) + "\"\n";
    auto list = gpu::library_folders("C:\\Steam", many);
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list.back(), "E:\\Lib14\\steamapps");
    EXPECT_FALSE(gpu::steam_installed(std::nullopt, list));
}

TEST(GpuView, ReflexRows) {
    auto* cs2 = games::find("cs2");
    auto* rivals = games::find("rivals");
    auto* dota = games::find("dota2");
    ASSERT_TRUE(cs2 && rivals && dota);
    EXPECT_EQ(gpu::reflex_row(*dota, true, std::nullopt, false),
              (gpu::Rx{"none", "This game has no Reflex",
                       "The per-game profile uses Ultra low latency instead, which is the next best thing."}));
    const std::string cs2_tip =
        "Turn it on in Settings, Video, Advanced Video, NVIDIA Reflex Low Latency. Pick On + Boost: it keeps your "
        "graphics card at full clocks too.";
    const std::string amd_tip = "Reflex only works on NVIDIA cards. On AMD, use Anti-Lag 2 in games that offer it.";
    // The second argument, whether the card is NVIDIA's, decides on the tip. With false the tip
    // explains the AMD alternative, or is left empty once Reflex is on, as the cs2 case with value
    // 1 below shows.
    EXPECT_EQ(gpu::reflex_row(*cs2, true, std::nullopt, true), (gpu::Rx{"unknown", "Reflex setting not found", cs2_tip}));
    EXPECT_EQ(gpu::reflex_row(*cs2, false, std::nullopt, false),
              (gpu::Rx{"unknown", "Korvelin cannot read this game's Reflex setting", amd_tip}));
    EXPECT_EQ(gpu::reflex_row(*cs2, true, 0, true), (gpu::Rx{"off", "Reflex is off", cs2_tip}));
    EXPECT_EQ(gpu::reflex_row(*cs2, true, 1, true).tip,
              "On + Boost can lower delay a little more when your graphics card is the limit.");
    EXPECT_EQ(gpu::reflex_row(*cs2, false, 1, true).tip, "");
    // For this game plain On brings no advice to add Boost, unlike cs2 above, where value 1 on an
    // NVIDIA card does.
    EXPECT_EQ(gpu::reflex_row(*rivals, true, 1, true), (gpu::Rx{"on", "Reflex is on", ""}));
    EXPECT_EQ(gpu::reflex_row(*rivals, true, 2, true), (gpu::Rx{"on", "Reflex is on, with Boost", ""}));
    EXPECT_EQ(gpu::reflex_row(*rivals, true, 0, true).tip,
              "Turn it on in the game's video or graphics settings, under NVIDIA Reflex Low Latency. Pick On + Boost: "
              "it keeps your graphics card at full clocks too.");
}

TEST(GpuView, VendorGuides) {
    auto amd = gpu::guides("amd");
    // The sizes are asserted first because the next checks index into the lists, and a shorter
    // list would be read past its end.
    ASSERT_EQ(amd.size(), 5u);
    EXPECT_EQ(amd[3].id, "amd-free");
    EXPECT_EQ(amd[3].steps.size(), 3u);
    auto intel = gpu::guides("intel");
    ASSERT_EQ(intel.size(), 2u);
    EXPECT_EQ(intel[1].name, "Resizable BAR on");
    EXPECT_TRUE(gpu::guides("nvidia").empty());
    EXPECT_TRUE(gpu::guides("").empty());
}

}  // namespace
