// The frame-cap and VSync advice for the main screen at its boundaries, the facts it is made from (the
// card's maker, G-SYNC's flags, the main screen), and the settings a game's profile is given.
#include <gtest/gtest.h>

#include "app/src/gpu/facts.h"
#include "app/src/gpu/pergame.h"
#include "app/src/gpu/settings.h"

namespace {

using gpu::Vrr;

TEST(GpuAdvice, TheCapAndVSyncForEachRefreshRateAndGSyncState) {
    struct Case {
        // No value stands for a refresh rate that could not be read. It gets the same answer as a
        // rate below 30.
        std::optional<std::uint32_t> hz;
        Vrr vrr;
        bool reflex;
        const char* title;
        std::optional<std::uint32_t> cap;
        const char* vsync;
        const char* in_text;  // a part of the text that must be there
    };
    // The cap is the rate minus 3. Reflex's own limit is the rate minus rate * rate / 3600,
    // rounded: for 144 Hz that is 20736 / 3600 = 5.76, so 6, and 144 - 6 = 138. At 4000 Hz the
    // part taken off would exceed the rate, so the result stops at 0 instead of wrapping round.
    // With an unknown G-SYNC state a cap is still given, but VSync is left alone.
    const Case cases[] = {
        {std::nullopt, Vrr::on, true, "No advice yet", std::nullopt, "leave", "could not read your main screen's refresh rate"},
        {29, Vrr::on, false, "No advice yet", std::nullopt, "leave", "refresh rate."},
        {29, Vrr::unknown, true, "No advice yet", std::nullopt, "leave", ""},
        {30, Vrr::on, false, "Cap at 27 FPS, VSync on", 27u, "on", "under your 30 Hz"},
        {30, Vrr::on, true, "Reflex on, VSync on, or cap at 27", 27u, "on", "about 30 FPS"},  // 900/3600 rounds to 0
        {60, Vrr::on, true, "Reflex on, VSync on, or cap at 57", 57u, "on", "about 59 FPS by itself, just under your 60 Hz"},
        {144, Vrr::on, true, "Reflex on, VSync on, or cap at 141", 141u, "on",
         "Reflex then caps you at about 138 FPS by itself, just under your 144 Hz, so frames never tear and never "
         "wait. A cap at 141 does the same"},
        {165, Vrr::on, true, "Reflex on, VSync on, or cap at 162", 162u, "on", "about 157 FPS"},  // 7.5625 rounds to 8
        {240, Vrr::on, true, "Reflex on, VSync on, or cap at 237", 237u, "on", "about 224 FPS"},
        {90, Vrr::on, true, "Reflex on, VSync on, or cap at 87", 87u, "on", "about 88 FPS"},  // 2.25 rounds to 2
        {150, Vrr::on, true, "Reflex on, VSync on, or cap at 147", 147u, "on", "about 144 FPS"},  // 6.25 rounds to 6
        {4000, Vrr::on, true, "Reflex on, VSync on, or cap at 3997", 3997u, "on", "about 0 FPS"},  // 4444 > 4000
        {144, Vrr::on, false, "Cap at 141 FPS, VSync on", 141u, "on",
         "G-SYNC is on. Capping 3 frames under your 144 Hz keeps every frame inside G-SYNC's range."},
        {144, Vrr::off, true, "Uncapped, VSync off", std::nullopt, "off",
         "This screen can use G-SYNC, but it is off. Turn it on in NVIDIA Control Panel, under Display, Set up "
         "G-SYNC, for smoother play without tearing. Play uncapped"},
        {144, Vrr::no, false, "Uncapped, VSync off", std::nullopt, "off",
         "This screen does not use G-SYNC. Play uncapped with VSync off for the lowest delay."},
        {144, Vrr::unknown, true, "Depends on G-SYNC or FreeSync", 141u, "leave",
         "If it is, cap at 141 FPS with VSync on. If not, play uncapped with VSync off. VSync in this profile is left "
         "as it is."},
    };
    for (auto& c : cases) {
        auto a = gpu::advice(c.hz, c.vrr, c.reflex);
        // Names the failing row by its rate; several rows share 144, so the values printed with it
        // tell those apart.
        auto at = c.hz ? std::to_string(*c.hz) : "none";
        EXPECT_EQ(a.title, c.title) << at;
        EXPECT_EQ(a.cap, c.cap) << at;
        EXPECT_EQ(a.vsync, c.vsync) << at;
        // Title, cap and VSync are compared whole, the text only by a part, so other wording may
        // change. An empty part matches any text.
        EXPECT_NE(a.text.find(c.in_text), std::string::npos) << at << ": " << a.text;
    }
    EXPECT_EQ(gpu::vsync_value("on"), gpu::vsync_on);
    EXPECT_EQ(gpu::vsync_value("off"), gpu::vsync_off);
    // "leave" has no driver value, and game_settings given none adds no VSync entry, so the
    // profile keeps what it has.
    EXPECT_EQ(gpu::vsync_value("leave"), std::nullopt);
}

TEST(GpuAdvice, TheWantedSettingsOfAGame) {
    using P = gpu::Pairs;
    // Pairs are compared in order, and the first four are there for any game. Without Reflex the
    // driver's low-latency settings are switched on; for a Reflex game, below, the same three ids
    // are set to 0.
    EXPECT_EQ(gpu::game_settings(false, std::nullopt, std::nullopt),
              (P{{gpu::power_mode, 1}, {gpu::prerendered, 1}, {gpu::ultra_low_latency, 1}, {gpu::low_latency, 2}}));
    EXPECT_EQ(gpu::game_settings(true, gpu::vsync_on, 141),
              (P{{gpu::power_mode, 1}, {gpu::prerendered, 0}, {gpu::ultra_low_latency, 0}, {gpu::low_latency, 0},
                 {gpu::vsync, gpu::vsync_on}, {gpu::max_fps, 141}}));
    // Values that do not fit are left out without an error, so the caller has to look in the
    // result to learn whether its cap was taken.
    EXPECT_EQ(gpu::game_settings(true, 5, 19).size(), 4u);  // neither a VSync word's value nor a cap in range
    // 20 is the lowest cap accepted. With no VSync value it directly follows the four fixed
    // settings and is still the last pair.
    EXPECT_EQ(gpu::game_settings(true, std::nullopt, 20).back(), (std::pair<std::uint32_t, std::uint32_t>{gpu::max_fps, 20}));
    // 1000 is the highest cap accepted: it makes a fifth pair, while 1001 leaves four.
    EXPECT_EQ(gpu::game_settings(true, std::nullopt, 1000).size(), 5u);
    EXPECT_EQ(gpu::game_settings(true, std::nullopt, 1001).size(), 4u);
}

TEST(GpuFacts, TheCardsMaker) {
    struct Case {
        const char* card;
        const char* vendor;
    };
    // Words are searched anywhere in the name, whatever their case, NVIDIA's before the others; a
    // card that matches nothing gives an empty string. In the last row the literal is split after
    // \x9C, because the B and E that follow are hexadecimal digits and would be read as part of
    // the escape.
    const Case cases[] = {
        {"NVIDIA GeForce RTX 4070 SUPER", "nvidia"},
        {"GeFoRcE GTX 1060", "nvidia"},
        {"Quadro P2000", "nvidia"},
        {"NVIDIA and AMD", "nvidia"},  // the NVIDIA words are tested first
        {"AMD Radeon RX 7800 XT", "amd"},
        {"Radeon(TM) Graphics", "amd"},
        {"Intel(R) Arc(TM) A770 Graphics", "intel"},
        {"Intel(R) UHD Graphics 770", "intel"},
        {"Microsoft Search Adapter", "intel"},  // "arc" inside another word, as the rule reads
        {"Matrox G200eW3", ""},
        {"", ""},
        {"\xC3\x9C" "BER RTX", "nvidia"},  // letters beyond ASCII are lower-cased too
    };
    for (auto& c : cases) EXPECT_EQ(gpu::vendor(c.card), c.vendor) << c.card;
}

TEST(GpuFacts, GSyncFromTheDriversFlags) {
    // Bit 0 or bit 2 is enough for on. Bit 1 alone means that the screen could use G-SYNC but does
    // not, and with none of the three the answer is no.
    EXPECT_EQ(gpu::vrr_from_flags(0b001), Vrr::on);
    EXPECT_EQ(gpu::vrr_from_flags(0b100), Vrr::on);  // requested only
    EXPECT_EQ(gpu::vrr_from_flags(0b011), Vrr::on);
    EXPECT_EQ(gpu::vrr_from_flags(0b010), Vrr::off);
    EXPECT_EQ(gpu::vrr_from_flags(0), Vrr::no);
    EXPECT_EQ(gpu::vrr_from_flags(0b11000), Vrr::no);  // the indicator bits say nothing about it
    EXPECT_EQ(gpu::vrr_word(Vrr::unknown), "unknown");
    auto long_name = std::string(70, 'D');
    // The name is cut to 64 bytes and then gets its closing zero, so 70 letters become 65 bytes. A
    // short name gets just the zero and no padding.
    EXPECT_EQ(gpu::display_name_bytes(long_name), std::string(64, 'D') + '\0');
    EXPECT_EQ(gpu::display_name_bytes("\\\\.\\DISPLAY1"), std::string("\\\\.\\DISPLAY1") + '\0');
}

TEST(GpuFacts, TheMainScreenIsThePrimaryOne) {
    // Two screens are marked primary to show that the first of them in the list is taken.
    std::vector<win::Screen> screens = {{"\\\\.\\DISPLAY2", -1920, 0, 1920, 1080, false},
                                        {"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true},
                                        {"\\\\.\\DISPLAY3", 2560, 0, 1920, 1080, true}};
    std::vector<diag::ScreenRate> rates = {{"Screen 2", 60, 60, false}, {"Main screen", 144, 165, true}};
    // The name comes from the screen list, the two rates from the entry marked as main; the lists
    // are not matched by name or position.
    EXPECT_EQ(gpu::main_screen_of(screens, rates), (gpu::MainScreen{144u, 165u, "\\\\.\\DISPLAY1"}));
    // no primary screen: no name (and so no G-SYNC reading), the rates may still be known
    screens[1].primary = screens[2].primary = false;
    EXPECT_EQ(gpu::main_screen_of(screens, rates), (gpu::MainScreen{144u, 165u, std::nullopt}));
    // Without a name the driver cannot be asked about the screen, so the state is unknown and not
    // off, and the advice then leaves VSync alone.
    EXPECT_EQ(gpu::vrr_state(gpu::main_screen_of(screens, rates)), Vrr::unknown);
    // The one rate left belongs to a screen that is not the main one, so it is not borrowed: all
    // three values stay empty.
    EXPECT_EQ(gpu::main_screen_of(screens, {rates[0]}), (gpu::MainScreen{}));
}

}  // namespace
