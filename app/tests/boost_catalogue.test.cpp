// The boost catalogue: rows, flags, levels, the NVIDIA settings of each level and the startup classes.
#include <gtest/gtest.h>

#include <set>

#include "app/src/boost/catalogue.h"

namespace {

// Pins the whole catalogue, order included: rows are compared by index, so adding, removing or
// moving a boost means changing this table too.
TEST(BoostCatalogue, RowsAndFlags) {
    auto all = boost::catalogue();
    // Must stop the test on a mismatch, since the loop below indexes all[0] to all[14].
    ASSERT_EQ(all.size(), 15u);
    // id, advanced, admin, restart, korv, big
    struct Row {
        const char* id;
        bool advanced, admin, restart, korv, big;
    };
    const Row rows[] = {
        {"power", 0, 0, 0, 1, 0},  {"gamemode", 0, 0, 0, 1, 0}, {"gamebar", 0, 0, 0, 1, 0},
        {"mouse", 0, 0, 0, 0, 0},  {"background", 0, 0, 0, 1, 0}, {"extras", 0, 0, 0, 0, 0},
        {"widgets", 0, 1, 1, 0, 0}, {"startup", 0, 0, 0, 0, 0},  {"nvidia", 1, 1, 0, 0, 1},
        {"shader", 1, 1, 0, 0, 0}, {"priority", 1, 1, 0, 0, 1}, {"msi", 1, 1, 1, 0, 1},
        {"hags", 1, 1, 1, 0, 1},   {"mpo", 1, 1, 1, 0, 1},      {"nic", 1, 1, 0, 0, 0},
    };
    for (std::size_t i = 0; i < 15; ++i) {
        auto& b = all[i];
        auto& r = rows[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(b.id, r.id);
        EXPECT_EQ(b.advanced, r.advanced);
        EXPECT_EQ(b.admin, r.admin);
        EXPECT_EQ(b.restart, r.restart);
        EXPECT_EQ(b.korv, r.korv);
        EXPECT_EQ(b.big, r.big);
        EXPECT_FALSE(b.name.empty() || b.what.empty() || b.why.empty() || b.cost.empty());
        // Compares addresses: find gives a pointer to the catalogue's own row, not to a copy.
        EXPECT_EQ(boost::find(b.id), &b);
    }
    EXPECT_EQ(boost::find("mpo")->name, "Flicker fix (multiplane overlay off)");
    EXPECT_EQ(boost::find("gamebar")->why,
              "\"Record what happened\" keeps your graphics card encoding video the whole time you play, even if you never "
              "save a clip.");
    // Ids match exactly, so another letter case, a leading space or an empty text finds nothing.
    EXPECT_FALSE(boost::find("Power"));
    EXPECT_FALSE(boost::find(" power"));
    EXPECT_FALSE(boost::find(""));
}

TEST(BoostCatalogue, LevelsAndDefaults) {
    struct Case {
        const char* id;
        std::size_t levels;
        std::uint8_t def;
    };
    // A boost without levels and an unknown id look the same here: no levels and default 0.
    const Case cases[] = {{"power", 2, 1},  {"nvidia", 3, 2}, {"shader", 3, 3}, {"startup", 3, 1},
                          {"background", 2, 1}, {"mouse", 0, 0}, {"nic", 0, 0},   {"", 0, 0}, {"zzz", 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(boost::levels(c.id).size(), c.levels) << c.id;
        EXPECT_EQ(boost::default_level(c.id), c.def) << c.id;
    }
    // Levels count from 1 but the list is indexed from 0: shader's default level 3 is
    // levels("shader")[2], "Unlimited".
    EXPECT_EQ(boost::levels("shader")[2].name, "Unlimited");
    EXPECT_EQ(boost::levels("power")[1].name, "Ultimate Performance");
}

// Each level contains the settings of the one below, growing from 2 to 9 to 12. A higher level may
// also replace a value in place: 0x0005F543 at index 3 is 1 at level 2 and 2 at level 3.
TEST(BoostCatalogue, NvidiaSettingsAccumulateByLevel) {
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(boost::nvidia_settings(1), (std::vector<P>{{0x1057EB71, 1}, {0x20C1221E, 1}}));
    // Levels out of range are clamped rather than refused: 0 gives level 1, and 9 further down
    // gives level 3.
    EXPECT_EQ(boost::nvidia_settings(0), boost::nvidia_settings(1));
    EXPECT_EQ(boost::nvidia_settings(2).size(), 9u);
    EXPECT_EQ(boost::nvidia_settings(2)[3], P(0x0005F543, 1));
    auto max = boost::nvidia_settings(3);
    EXPECT_EQ(max, (std::vector<P>{{0x1057EB71, 1},
                                   {0x20C1221E, 1},
                                   {0x007BA09E, 1},
                                   {0x0005F543, 2},
                                   {0x00CE2691, 20},
                                   {0x002ECAF2, 0},
                                   {0x00E73211, 1},
                                   {0x0019BB68, 0},
                                   {0x1075D972, 0},
                                   {0x10835000, 1},
                                   {0x00A879CF, 0x08416747},
                                   {0x50166C5E, 0}}));
    EXPECT_EQ(boost::nvidia_settings(9), max);
    // The id list is longer than the highest level, 13 against 12: its last id, 0x00AC8497, is not
    // among the settings of level 3.
    auto ids = boost::nvidia_ids();
    ASSERT_EQ(ids.size(), 13u);
    EXPECT_EQ(ids.back(), 0x00AC8497u);
    // A set drops duplicates, so a size of 13 shows that no id is listed twice.
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), 13u);
}

TEST(BoostCatalogue, CardsAndStartupClasses) {
    // Letter case does not matter and the brand need not appear: "Quadro P2000" counts without the
    // word NVIDIA.
    for (auto* n : {"NVIDIA GeForce RTX 4070", "Quadro P2000", "nvidia", "GEFORCE GTX 1080"}) EXPECT_TRUE(boost::is_nvidia(n)) << n;
    for (auto* n : {"AMD Radeon RX 7800 XT", "Intel(R) Arc(TM) A770 Graphics", ""}) EXPECT_FALSE(boost::is_nvidia(n)) << n;

    struct Case {
        const char* app;
        std::optional<std::uint8_t> cls;
    };
    // Classes 1 and 2 hold recognised apps, 3 takes a name that matches nothing, and an empty
    // optional marks a protected app that has no class at all. Words are found anywhere in the
    // name, as in "com.squirrel.slack.slack".
    const Case cases[] = {
        {"Discord", 1},
        {"Spotify", 1},
        {"SteamVR", 1},
        {"com.squirrel.slack.slack", 2},
        {"Zoom", 2},
        {"Notepad++", 3},
        {"Razer Synapse", std::nullopt},
        {"NVIDIA Broadcast", std::nullopt},
        {"Realtek HD Audio Manager", std::nullopt},
        {"Camdrive", std::nullopt},  // holds "amd": loose on purpose, it errs toward keeping an app
        {"Steam Logitech", std::nullopt},  // protected words win over heavy ones
        {"D\xC4\xB0SCORD", 3},             // U+0130 lower-cases to "i" and a combining dot: no "discord"
        {"\xE2\x84\xAA" "ASPERSKY", std::nullopt},  // KELVIN SIGN lower-cases to "k"
    };
    for (auto& c : cases) EXPECT_EQ(boost::startup_class(c.app), c.cls) << c.app;
    // One character can become two: U+0130 turns into "i" followed by the combining dot U+0307,
    // the bytes CC 87, so the result may differ in length from the input.
    EXPECT_EQ(boost::lower_for_match("AbC\xC4\xB0"), "abci\xCC\x87");
}

}  // namespace
