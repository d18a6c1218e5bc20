// Edit plans over tables of facts, and the pure parts of gathering the facts.
#include <gtest/gtest.h>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/plans.h"

using boost::Edit;
using boost::Facts;
using boost::Val;

namespace {

// The card's name decides whether the nvidia and shader boosts apply, while the msi boost goes by
// the device list. The second, Intel device is there to show that msi covers each listed device
// and not just the named card.
Facts nvidia_pc() {
    Facts f;
    f.build = 22631;
    f.gpu = "NVIDIA GeForce RTX 4070";
    f.gpus = {"PCI\\VEN_10DE&DEV_2786\\4&1", "PCI\\VEN_8086&DEV_A780\\3&2"};
    return f;
}

// Keeps the order of the edits, so the comparisons that use it check order as well as content.
std::vector<std::string> names(const std::vector<Edit>& e) {
    std::vector<std::string> out;
    for (auto& x : e) out.push_back(x.name);
    return out;
}

TEST(BoostPlans, EachBoostByFacts) {
    auto f = nvidia_pc();
    struct Case {
        const char* id;
        std::uint8_t level;
        std::size_t edits;  // 0: no plan
    };
    // A level outside a boost's range is brought to the nearest one: background 0 counts as 1 and
    // background 9 as 2, giving 2 and 13 edits. Ids are case-sensitive, so "Gamemode" is unknown.
    // nic and startup have no plan here because these facts hold no wired card and no startup
    // apps.
    const Case cases[] = {
        {"gamemode", 0, 2}, {"gamebar", 0, 1},  {"mouse", 0, 3},    {"background", 0, 2}, {"background", 1, 2},
        {"background", 2, 13}, {"background", 9, 13}, {"extras", 0, 3}, {"widgets", 0, 1},  {"nvidia", 1, 2},
        {"nvidia", 2, 9},   {"nvidia", 3, 12},  {"nvidia", 0, 2},   {"shader", 0, 1},     {"priority", 0, 4},
        {"msi", 0, 2},      {"hags", 0, 1},     {"mpo", 0, 1},      {"nic", 0, 0},        {"startup", 1, 0},
        {"power", 1, 0},    {"zzz", 0, 0},      {"Gamemode", 0, 0},
    };
    for (auto& c : cases) {
        auto p = boost::plan(c.id, f, {}, c.level);
        EXPECT_EQ(p ? p->size() : 0u, c.edits) << c.id << " level " << int(c.level);
        // A missing plan was counted as 0 above, so this tells it apart from a plan with no edits,
        // which must not occur.
        if (p) { EXPECT_FALSE(p->empty()) << c.id; }
    }

    auto mouse = *boost::plan("mouse", f, {}, 0);
    EXPECT_EQ(mouse[0], boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0")));
    auto bg = *boost::plan("background", f, {}, 2);
    // The last of the 13 edits. The checks by index here tie the plans to a fixed order, so moving
    // an edit within a plan fails them.
    EXPECT_EQ(bg[12], boost::hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\CDP", "CdpSessionUserAuthzPolicy", Val::D(0)));
    auto nv = *boost::plan("nvidia", f, {}, 3);
    EXPECT_EQ(nv[3], boost::hklm("NVIDIA driver profile", "0x0005f543", Val::D(2)));
    EXPECT_EQ(nv[10], boost::hklm("NVIDIA driver profile", "0x00a879cf", Val::D(0x08416747)));
    auto pr = *boost::plan("priority", f, {}, 0);
    EXPECT_EQ(pr[1].path, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\"
                          "FortniteClient-Win64-Shipping.exe\\PerfOptions");
    EXPECT_EQ(pr[3].val, Val::D(3));
    auto msi = *boost::plan("msi", f, {}, 0);
    // The second edit belongs to the second device of the facts, whose id is placed in the key
    // path just as it stands in the list.
    EXPECT_EQ(msi[1], boost::hklm("SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_A780\\3&2\\Device Parameters\\"
                                  "Interrupt Management\\MessageSignaledInterruptProperties",
                                  "MSISupported", Val::D(1)));
    // The shader boost has a single edit and the level changes just its value. Level 0 gives the
    // value of level 1, and 7 that of level 3.
    for (auto& [level, mb] : std::vector<std::pair<int, std::uint32_t>>{{0, 16384}, {1, 16384}, {2, 102400}, {3, 0xFFFFFFFF}, {7, 0xFFFFFFFF}})
        EXPECT_EQ(boost::plan("shader", f, {}, std::uint8_t(level))->at(0), boost::hklm("NVIDIA driver profile", "0x00ac8497", Val::D(mb)));
}

TEST(BoostPlans, ConditionsOnTheBuildAndTheCard) {
    struct Case {
        const char* id;
        std::uint32_t build;
        const char* gpu;
        bool gpus;
        bool planned;
    };
    // The pairs 21999 and 22000, and 19040 and 19041, sit on either side of the lowest build for
    // widgets and hags. hags takes an NVIDIA or AMD name but not an Intel or empty one. A Quadro
    // counts as an NVIDIA card although its name lacks that word.
    const Case cases[] = {
        {"widgets", 21999, "", false, false},
        {"widgets", 22000, "", false, true},
        {"hags", 19040, "NVIDIA GeForce RTX 4070", true, false},
        {"hags", 19041, "AMD Radeon RX 7800 XT", true, true},
        {"hags", 22631, "Intel(R) UHD Graphics 770", true, false},
        {"hags", 22631, "", false, false},
        {"nvidia", 22631, "AMD Radeon RX 7800 XT", true, false},
        {"shader", 22631, "Quadro P2000", true, true},
        {"msi", 22631, "", false, false},
    };
    for (auto& c : cases) {
        Facts f;
        f.build = c.build;
        f.gpu = c.gpu;
        // A made-up id is enough, because these conditions ask whether a device is listed and not
        // which one it is.
        if (c.gpus) f.gpus = {"PCI\\X\\Y"};
        EXPECT_EQ(boost::plan(c.id, f, {}, 0).has_value(), c.planned) << c.id << " " << c.build << " " << c.gpu;
    }
}

TEST(BoostPlans, StartupApps) {
    std::vector<boost::StartupItem> items = {{"Discord", "run"},       {"Slack.lnk", "folder"}, {"Rainmeter", "run"},
                                             {"RtkAudUService", "run"}, {"Steam", "run"},        {"OneDrive", "run"}};
    // Higher levels add apps to those of the lower ones: Slack.lnk joins at 2 and Rainmeter at the
    // top. RtkAudUService and OneDrive are left alone even there. The result follows the order of
    // the items.
    EXPECT_EQ(names(boost::startup_edits(items, 0, {})), (std::vector<std::string>{"Discord", "Steam"}));
    EXPECT_EQ(names(boost::startup_edits(items, 1, {})), (std::vector<std::string>{"Discord", "Steam"}));
    EXPECT_EQ(names(boost::startup_edits(items, 2, {})), (std::vector<std::string>{"Discord", "Slack.lnk", "Steam"}));
    EXPECT_EQ(names(boost::startup_edits(items, 9, {})), (std::vector<std::string>{"Discord", "Slack.lnk", "Rainmeter", "Steam"}));
    // A list of names replaces the choice by level. "Steam" and "steam" match the same item and
    // give one edit, a name that is not installed is skipped, and RtkAudUService stays untouched
    // even when asked for by name.
    EXPECT_EQ(names(boost::startup_edits(items, 3, {"Steam", "steam", "Nope", "RtkAudUService"})), (std::vector<std::string>{"Steam"}));

    auto e = boost::startup_edits(items, 2, {});
    std::vector<std::uint8_t> off = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(e[0], boost::hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "Discord", Val::B(off)));
    // This is Slack.lnk, an item of the "folder" kind, so its switch is kept under another key
    // than that of the "run" items.
    EXPECT_EQ(e[1].path, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder");

    Facts f;
    f.apps = items;
    EXPECT_FALSE(boost::plan("startup", f, {"Nope"}, 1));  // nothing left is no plan, not an empty one
    // The one app present is one that no level turns off, so the highest level also ends without a
    // plan.
    f.apps = {{"OneDrive", "run"}};
    EXPECT_FALSE(boost::plan("startup", f, {}, 3));
}

TEST(BoostPlans, WiredCard) {
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}\\0007";
    // One property of each value type. The string and the number are switched to zero in their own
    // type, "1" to "0" and 1 to 0, and the binary one is passed over.
    boost::Nic n{"0007", "Intel(R) Ethernet", {{"*EEE", Val::S("1")}, {"GigaLite", Val::D(1)}, {"ULPMode", Val::B({1})}}, true};
    EXPECT_EQ(*boost::nic_edits(n), (std::vector<Edit>{boost::hklm(key, "*EEE", Val::S("0")), boost::hklm(key, "GigaLite", Val::D(0)),
                                                      boost::hklm(key, "PnPCapabilities", Val::D(24))}));
    boost::Nic bare{"0007", "x", {}, true};
    // PnPCapabilities is written even when the card does not list it, so a card without properties
    // still gets one edit. The other edits need a property that is already there.
    EXPECT_EQ(boost::nic_edits(bare)->size(), 1u);
    boost::Nic virt{"0007", "x", {}, false};
    EXPECT_FALSE(boost::nic_edits(virt));
    // The number becomes the last part of a registry path, and one with a letter in it is refused
    // rather than used.
    boost::Nic odd{"12a4", "x", {}, true};
    EXPECT_FALSE(boost::nic_edits(odd));
    Facts f;
    EXPECT_FALSE(boost::plan("nic", f, {}, 0));
    f.wired = n;
    EXPECT_EQ(boost::plan("nic", f, {}, 0)->size(), 3u);
}

TEST(BoostFacts, GraphicsCardChoice) {
    auto S = [](const char* s) { return std::optional<Val>(Val::S(s)); };
    // Written in upper case, and still matched as the display class. The audio device below has a
    // class that differs in one digit and must not count as a card.
    const char* display = "{4D36E968-E325-11CE-BFC1-08002BE10318}";
    // A driver's description may start with a reference to its inf file. The name is what follows
    // the semicolon, as the first case below expects.
    boost::PciDevice nv{"VEN_10DE", "1", S(display), S("nvlddmkm"), S("@oem42.inf,%nv%;NVIDIA GeForce RTX 4070")};
    boost::PciDevice intel{"VEN_8086", "2", S(display), S("igfxn"), S("Intel(R) UHD Graphics 770")};
    boost::PciDevice amd{"VEN_1002", "3", S(display), S("amdkmdag"), S("AMD Radeon RX 7800 XT")};
    boost::PciDevice basic{"VEN_1234", "4", S(display), S("BasicDisplay"), S("Microsoft Basic Display Adapter")};
    boost::PciDevice nosvc{"VEN_1234", "5", S(display), std::nullopt, S("Unknown")};
    boost::PciDevice audio{"VEN_10DE", "6", S("{4d36e96c-e325-11ce-bfc1-08002be10318}"), S("HDAudBus"), S("Audio")};
    boost::PciDevice trailing{"VEN_10DE", "7", S(display), S("nvlddmkm"), S("@oem42.inf,%nv%;")};
    struct Case {
        std::vector<boost::PciDevice> devs;
        std::string gpu;
        std::size_t gpus;
    };
    // An Intel card gives the name just when no other card is present, in either order. Of two
    // other cards the later one gives it, even if its name is empty, as with the trailing device.
    // Devices on the basic display driver or without a service are not counted at all.
    const Case cases[] = {
        {{intel, nv}, "NVIDIA GeForce RTX 4070", 2},
        {{nv, intel}, "NVIDIA GeForce RTX 4070", 2},
        {{intel}, "Intel(R) UHD Graphics 770", 1},
        {{nv, amd}, "AMD Radeon RX 7800 XT", 2},
        {{basic, nosvc, audio}, "", 0},
        {{nv, trailing}, "", 2},
    };
    for (auto& c : cases) {
        Facts f;
        boost::choose_gpus(c.devs, f);
        EXPECT_EQ(f.gpu, c.gpu);
        EXPECT_EQ(f.gpus.size(), c.gpus);
    }
    Facts f;
    boost::choose_gpus({intel, nv}, f);
    // The list keeps the order of the devices and includes the Intel card that lost the choice of
    // name, so the msi plan below has an edit for both.
    EXPECT_EQ(f.gpus, (std::vector<std::string>{"PCI\\VEN_8086\\2", "PCI\\VEN_10DE\\1"}));
    EXPECT_EQ(boost::plan("msi", f, {}, 0)->size(), 2u);
}

TEST(BoostFacts, PowerStatus) {
    struct Case {
        std::optional<boost::PowerReading> s;
        bool laptop, on_battery;
    };
    // A first number of 0 means running on battery only if the second one shows that there is a
    // battery. With 255 the machine is treated as a desktop, so on_battery stays false although
    // the first number is 0.
    const Case cases[] = {
        {boost::PowerReading{1, 128}, false, false},  // desktop
        {boost::PowerReading{0, 8}, true, true},      // laptop on battery
        {boost::PowerReading{1, 1}, true, false},     // laptop on mains
        {boost::PowerReading{0, 255}, false, false},  // unknown battery
        {std::nullopt, false, false},                 // a failed read is a desktop on mains
    };
    for (auto& c : cases) {
        Facts f;
        boost::power_facts(c.s, f);
        EXPECT_EQ(f.laptop, c.laptop);
        EXPECT_EQ(f.on_battery, c.on_battery);
    }
}

TEST(BoostPlans, PendingComparison) {
    using V = std::optional<Val>;
    // Two absent values are equal, but an absent value is not the same as a stored 0. Type counts
    // too, so the number 1 differs from the text "1", and for bytes the length matters, so a
    // trailing zero is a difference.
    EXPECT_FALSE(boost::differs(V(), V()));
    EXPECT_TRUE(boost::differs(V(), Val::D(0)));
    EXPECT_TRUE(boost::differs(Val::D(1), Val::S("1")));
    EXPECT_TRUE(boost::differs(Val::B({1}), Val::B({1, 0})));
    EXPECT_FALSE(boost::differs(Val::S("0"), Val::S("0")));
}

}  // namespace
