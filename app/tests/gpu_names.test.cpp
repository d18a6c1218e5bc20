// The NVIDIA settings' names and value words, and the comparison of a profile with the NVIDIA boost's
// three levels: the rows in the boosts' order with each level's words, and which cells a level changes.
#include <gtest/gtest.h>

#include <map>

#include "app/src/gpu/names.h"

namespace {

// Covers the three ways a value can be shown: as a word from the setting's own list, as a number
// with its unit, or as a plain number when there is no word for it.
TEST(GpuNames, ValuesAreShownAsWordsAndUnknownOnesInHex) {
    struct Case {
        std::uint32_t id, value;
        const char* label;
    };
    // The shader cache is held in megabytes: 4096 / 1024 gives 4 GB and 102400 / 1024 gives 100
    // GB, while 1000 is no whole number of gigabytes and stays in MB. 0xFFFFFFF6 is -10 as a
    // signed number but is matched as unsigned. A value without a word is shown in hex, except for
    // pre-rendered frames, where 3 stays "3".
    const Case cases[] = {
        {0x1057EB71, 1, "Prefer maximum performance"},
        {0x1057EB71, 5, "Normal (optimal power)"},
        {0x1057EB71, 6, "0x00000006"},
        {0x007BA09E, 0, "Game decides"},
        {0x007BA09E, 3, "3"},
        {0x00CE2691, 0xFFFFFFF6, "High quality"},
        {0x00CE2691, 20, "High performance"},
        {0x00A879CF, 0, "0x00000000"},  // Vertical sync has no word for 0
        {0x00A879CF, 0x47814940, "On"},
        {0x00A879CF, 0x60925292, "Use the 3D application setting"},
        {0x00AC8497, 0, "Off"},
        {0x00AC8497, 4096, "4 GB"},
        {0x00AC8497, 1000, "1000 MB"},
        {0x00AC8497, 102400, "100 GB"},
        {0x00AC8497, 0xFFFFFFFF, "Unlimited"},
        {0x10835002, 0, "Off"},
        {0x10835002, 141, "141 FPS"},
        {0x12345678, 7, "0x00000007"},  // a setting the program does not know
        {0x12345678, 0xABCDEF01, "0xABCDEF01"},
    };
    for (auto& c : cases) EXPECT_EQ(gpu::value_label(c.id, c.value), c.label) << std::hex << c.id << " " << c.value;
    EXPECT_EQ(gpu::setting_name(0x0019BB68), "Texture filtering: negative LOD bias");
    // An unknown setting has an empty name, while its value can still be shown in hex.
    EXPECT_EQ(gpu::setting_name(0x12345678), "");
    EXPECT_EQ(gpu::hex8(0x0005F543), "0x0005F543");
}

TEST(GpuNames, TheRowsComeInTheBoostsOrderWithEachLevelsWords) {
    // The reader answers an empty Reading for each id, so the rows show the levels alone, with no
    // influence from a profile.
    auto rows = gpu::compare_rows([](std::uint32_t) { return gpu::Reading{}; });
    struct Row {
        const char* id;
        const char* name;
        std::array<const char*, 3> levels;
    };
    const Row want[] = {
        {"0x1057EB71", "Power management mode",
         {"Prefer maximum performance", "Prefer maximum performance", "Prefer maximum performance"}},
        {"0x20C1221E", "Threaded optimization", {"On", "On", "On"}},
        {"0x007BA09E", "Max pre-rendered frames", {"Left alone", "1", "1"}},
        {"0x0005F543", "Low latency mode", {"Left alone", "On", "Ultra"}},
        {"0x00CE2691", "Texture filtering quality", {"Left alone", "High performance", "High performance"}},
        {"0x002ECAF2", "Texture filtering: trilinear optimization", {"Left alone", "On", "On"}},
        {"0x00E73211", "Texture filtering: anisotropic sample optimization", {"Left alone", "On", "On"}},
        {"0x0019BB68", "Texture filtering: negative LOD bias", {"Left alone", "Allow", "Allow"}},
        {"0x1075D972", "Ansel", {"Left alone", "Off", "Off"}},
        {"0x10835000", "Ultra low latency", {"Left alone", "Left alone", "On"}},
        {"0x00A879CF", "Vertical sync", {"Left alone", "Left alone", "Off"}},
        {"0x50166C5E", "CUDA force P2 state", {"Left alone", "Left alone", "Off"}},
        {"0x00AC8497", "Shader cache size", {"16 GB", "100 GB", "Unlimited"}},
    };
    // Stops the test when the counts differ, because the loop below uses the same index in both
    // lists.
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, want[i].id);
        EXPECT_EQ(rows[i].name, want[i].name);
        for (int lv = 0; lv < 3; ++lv) {
            EXPECT_EQ(rows[i].levels[lv], want[i].levels[lv]) << rows[i].name << " level " << lv + 1;
            // with no value read, every level that sets the setting changes it
            EXPECT_EQ(rows[i].differs[lv], std::string(want[i].levels[lv]) != "Left alone") << rows[i].name;
        }
        EXPECT_EQ(rows[i].now, "Not set");
    }
}

TEST(GpuNames, ALevelDiffersOnlyWhereItWouldChangeTheValue) {
    // Holds both sources of a value. The source decides the wording of the "now" column, while
    // only the value decides what a level changes.
    std::map<std::uint32_t, gpu::Reading> profile = {
        {0x0005F543, {gpu::Reading::held, 1}},           // Low latency On, held by the profile
        {0x20C1221E, {gpu::Reading::inherited, 1}},      // Threaded optimization On, inherited
        {0x00A879CF, {gpu::Reading::inherited, 0x08416747}},  // VSync Off from the driver
        {0x00AC8497, {gpu::Reading::held, 102400}},
    };
    auto rows = gpu::compare_rows([&](std::uint32_t id) {
        // An id that is not in the map gives an empty Reading, which the comparison shows as "Not
        // set".
        auto it = profile.find(id);
        return it == profile.end() ? gpu::Reading{} : it->second;
    });
    auto row = [&](const char* id) {
        for (auto& r : rows)
            if (r.id == id) return r;
        // An id without a row gives an empty one, whose text then fails the checks on "now".
        return gpu::CompareRow{};
    };
    EXPECT_EQ(row("0x0005F543").now, "On");
    // The value is 1, On. Level 1 leaves the setting alone, level 2 sets the same On, and only
    // level 3, with Ultra, would change it.
    EXPECT_EQ(row("0x0005F543").differs, (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(row("0x20C1221E").now, "On (driver default)");
    EXPECT_EQ(row("0x20C1221E").differs, (std::array<bool, 3>{false, false, false}));  // inherited and equal
    // Levels 1 and 2 leave vertical sync alone and level 3 sets the Off it already inherits, so
    // nothing changes.
    EXPECT_EQ(row("0x00A879CF").differs, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(row("0x00AC8497").now, "100 GB");
    // 102400 MB is level 2's 100 GB, so only the 16 GB of level 1 and the Unlimited of level 3
    // differ.
    EXPECT_EQ(row("0x00AC8497").differs, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(row("0x1057EB71").now, "Not set");
    // Nothing is read for this setting, so setting it counts as a change on all three levels.
    EXPECT_EQ(row("0x1057EB71").differs, (std::array<bool, 3>{true, true, true}));
}

TEST(GpuNames, TheComparisonAsThePageReadsIt) {
    // Filled in by hand, so this test depends on the JSON form only and not on how the rows are
    // worked out.
    gpu::Compare c;
    c.ok = true;
    c.source = "Base Profile";
    c.rows = {{"0x0005F543", "Low latency mode", "Off", {"Left alone", "On", "Ultra"}, {false, true, true}}};
    c.others = {{"0x10835002", "Max frame rate", "144 FPS"}};
    // Compared as text, which fixes the order of the keys too. The empty note is still written, so
    // the page finds the key in a good answer as well.
    EXPECT_EQ(gpu::to_json(c).dump(),
              R"({"ok":true,"note":"","source":"Base Profile","rows":[{"id":"0x0005F543","name":"Low latency mode",)"
              R"("now":"Off","levels":["Left alone","On","Ultra"],"differs":[false,true,true]}],)"
              R"("others":[{"id":"0x10835002","name":"Max frame rate","value":"144 FPS"}]})");
}

}  // namespace
