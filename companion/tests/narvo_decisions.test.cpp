// The companion's decisions as plain functions, in both builds: its command line, which monitors get
// covers, what counts as a full-screen program, the fade-in and the frame timer's period.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "companion/src/narvo/app.h"
#include "companion/src/narvo/front.h"
#include "companion/src/narvo/pace.h"
#include "companion/src/narvo/start.h"
#include "lib/config/covered.h"

namespace {

using Args = std::vector<std::string>;

// The number after --try is held between 2 and 30, so 1 and -3 give 2 and 45 gives 30. Text that
// isn't wholly a number, or a value too big for a float, gives 8 and not the nearer limit: 1e40
// ends at 8, not 30.
TEST(NarvoArgs, TryStartOrOpenTheMainProgram) {
    struct Case {
        Args args;
        // Stays true when the number is refused: a bad value changes only the seconds, not the
        // mode.
        bool try_mode;
        float secs;
        // True only where no argument is exactly --start or --try, so the misspelt --Start and the
        // joined --try=5 count as no argument at all.
        bool open_app;
    };
    const Case cases[] = {
        {{}, false, 8, true},
        {{"--start"}, false, 8, false},
        {{"--try"}, true, 8, false},
        {{"--try", "1"}, true, 2, false},
        {{"--try", "45"}, true, 30, false},
        {{"--try", "12.5"}, true, 12.5f, false},
        {{"--try", "-3"}, true, 2, false},
        {{"--try", "+5"}, true, 5, false},
        {{"--try", "2.5e1"}, true, 25, false},
        {{"--try", ".5e1"}, true, 5, false},
        {{"--try", "1e-50"}, true, 2, false},  // too small: 0, raised to 2
        {{"--try", "1e40"}, true, 8, false},   // beyond a float: infinite
        // not a number in the strict grammar: 8
        {{"--try", "x"}, true, 8, false},
        {{"--try", "inf"}, true, 8, false},
        {{"--try", "NaN"}, true, 8, false},
        {{"--try", "0x10"}, true, 8, false},
        {{"--try", "5abc"}, true, 8, false},
        {{"--try", " 5"}, true, 8, false},
        {{"--try", "5 "}, true, 8, false},
        {{"--try", ""}, true, 8, false},
        {{"--try", "."}, true, 8, false},
        {{"--try", "5e"}, true, 8, false},
        {{"--try", "1,5"}, true, 8, false},
        // the first --try anywhere wins, and beats --start
        {{"--start", "--try", "5"}, true, 5, false},
        {{"--try", "--start"}, true, 8, false},
        {{"--try", "3", "--try", "20"}, true, 3, false},
        {{"x", "--try", "4"}, true, 4, false},
        {{"--Start"}, false, 8, true},
        {{"--try=5"}, false, 8, true},
    };
    for (auto& c : cases) {
        std::string name;
        // The brackets keep "5 ", " 5" and an empty argument apart in a failure message.
        for (auto& a : c.args) name += "[" + a + "]";
        auto s = win::read_args(c.args);
        EXPECT_EQ(s.try_mode, c.try_mode) << name;
        // Exact comparison of floats works here because each expected value, 12.5 included, has an
        // exact binary form.
        EXPECT_EQ(s.try_secs, c.secs) << name;
        EXPECT_EQ(s.open_app, c.open_app) << name;
    }
}

win::Screen screen(std::string name, int x, int w, bool primary) { return {std::move(name), x, 0, w, 1080, primary}; }

// The primary monitor is covered only when it alone is named and another monitor is there, or when
// a try would otherwise have nothing to show. A list that matches no monitor falls back to those
// that are not primary.
TEST(NarvoChoice, MonitorsGetCoversByTheCoverListPrimaryAndTry) {
    auto one = screen("\\\\.\\DISPLAY1", 0, 1920, true);
    auto two = screen("\\\\.\\DISPLAY2", 1920, 1920, false);
    // It lies left of the primary, at a negative x, yet is expected after the second one: the
    // result follows the order of the screens passed in, not their positions.
    auto three = screen("\\\\.\\DISPLAY3", -1920, 1920, false);
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<win::Screen> screens;
        Names cover;
        // A try matters only when the choice would be empty: one monitor then gets its cover,
        // while a choice already made stays as it is.
        bool preview;
        Names chosen;
    };
    const Case cases[] = {
        {"three, none named: the two that are not primary", {one, two, three}, {}, false, {two.name, three.name}},
        {"two, both named: only the one that is not primary", {one, two}, {one.name, two.name}, false, {two.name}},
        {"only a monitor that is not there", {one, two}, {"\\\\.\\DISPLAY9"}, false, {two.name}},
        {"the primary alone named", {one, two}, {one.name}, false, {one.name}},
        {"the enumeration order, not the list's", {one, two, three}, {three.name, two.name}, false, {two.name, three.name}},
        {"names compared byte for byte", {one, two}, {"\\\\.\\display1"}, false, {two.name}},
        {"one monitor", {one}, {}, false, {}},
        {"one monitor named", {one}, {one.name}, false, {}},
        {"one monitor, a try", {one}, {}, true, {one.name}},
        {"no monitor, a try", {}, {}, true, {}},
        {"a try keeps a choice it has", {one, two, three}, {three.name}, true, {three.name}},
    };
    for (auto& c : cases) {
        config::Config cfg;
        cfg.cover = c.cover;
        Names got;
        for (auto& s : config::covered(c.screens, cfg, c.preview)) got.push_back(s.name);
        // Comparing whole vectors checks the order as well as the names.
        EXPECT_EQ(got, c.chosen) << c.what;
    }
}

TEST(NarvoFront, WhatCountsAsAFullScreenProgram) {
    // Left, top, width and height, so this monitor spans 1920 to 4480 across and 0 to 1440 down.
    const os::wnd::Area monitor{1920, 0, 2560, 1440};
    // This window passes every check, and each row below changes one field of it, so a false
    // result has a single cause.
    os::front::Front game;
    game.exists = game.visible = true;
    game.pid = 4242;
    game.cls = "UnrealWindow";
    game.rect = monitor;
    struct Case {
        const char* what;
        os::front::Front f;
        bool fills;
    };
    // Works on a copy, so one row's change can't reach the next.
    auto with = [&](auto change) {
        auto f = game;
        change(f);
        return f;
    };
    // A window must cover the whole monitor and be at most 64 px larger each way: 2560 + 64 = 2624
    // passes, 2625 doesn't. A width of 2559 ends at 4479, one short of the right edge.
    const Case cases[] = {
        {"exactly the monitor (borderless)", game, true},
        {"maximised: the frame overhangs 8 px on each side",
         with([](auto& f) { f.rect = os::wnd::Area{1912, -8, 2576, 1456}; }), true},
        {"64 px larger", with([](auto& f) { f.rect = os::wnd::Area{1888, -32, 2624, 1504}; }), true},
        {"65 px wider", with([](auto& f) { f.rect = os::wnd::Area{1887, 0, 2625, 1440}; }), false},
        {"across two monitors", with([](auto& f) { f.rect = os::wnd::Area{0, 0, 4480, 1440}; }), false},
        {"one pixel short", with([](auto& f) { f.rect = os::wnd::Area{1920, 0, 2559, 1440}; }), false},
        {"no size", with([](auto& f) { f.rect = os::wnd::Area{1920, 0, 0, 0}; }), false},
        {"rectangle unreadable", with([](auto& f) { f.rect.reset(); }), false},
        {"no foreground window", with([](auto& f) { f.exists = false; }), false},
        {"the shell's desktop window", with([](auto& f) { f.shell = true; }), false},
        {"minimised", with([](auto& f) { f.minimised = true; }), false},
        {"invisible", with([](auto& f) { f.visible = false; }), false},
        {"one of the companion's own", with([](auto& f) { f.pid = 77; }), false},
        {"Progman", with([](auto& f) { f.cls = "Progman"; }), false},
        {"WorkerW", with([](auto& f) { f.cls = "WorkerW"; }), false},
        {"the taskbar", with([](auto& f) { f.cls = "Shell_TrayWnd"; }), false},
        {"a second taskbar", with([](auto& f) { f.cls = "Shell_SecondaryTrayWnd"; }), false},
        {"Start", with([](auto& f) { f.cls = "Windows.UI.Core.CoreWindow"; }), false},
        {"a shell host", with([](auto& f) { f.cls = "XamlExplorerHostIslandWindow"; }), false},
        {"a class compared exactly", with([](auto& f) { f.cls = "progman"; }), true},
    };
    for (auto& c : cases) {
        // 77 plays the companion's own process id, which is why the row with that pid is turned
        // down.
        auto r = win::candidate(c.f, 77);
        // The result may be empty, so it is tested before it is dereferenced.
        EXPECT_EQ(r && win::fills(*r, monitor), c.fills) << c.what;
    }
    // The window covers this empty monitor and is only 10 px larger, within the 64 allowed, so an
    // empty monitor has to be refused separately.
    EXPECT_FALSE(win::fills({0, 0, 10, 10}, {0, 0, 0, 0}));
}

TEST(NarvoPace, FadeAlphaAndTimerPeriod) {
    // The fade starts fast and slows down: the values fit 255 * (1 - (1 - t / 0.45)^2) with the
    // fraction dropped. Halfway, at 0.225, that is 255 * 0.75 = 191.25, so 191, where a straight
    // line would give 127.
    const std::pair<float, int> fade[] = {{0, 0}, {0.1f, 100}, {0.225f, 191}, {0.45f, 255}, {3, 255}};
    for (auto [t, alpha] : fade) EXPECT_EQ(win::fade_alpha(t), alpha) << t;
    EXPECT_FALSE(win::faded_in(0.44f));
    // The end point itself counts as finished, the same moment at which alpha reaches 255.
    EXPECT_TRUE(win::faded_in(0.45f));

    using win::Shows;
    struct Case {
        const char* what;
        std::vector<Shows> shows;
        bool intro_done;
        win::Period p;
    };
    // The most demanding cover sets the period for all: a logo gives 33 even beside a cat, which
    // alone would give 125. The slow 1000 needs both a finished hint and nothing moving. {{}} is
    // one cover with nothing on it, {} is no cover.
    const Case cases[] = {
        {"a logo and a cat", {{true, false, false}, {false, true, false}}, true, {33, 0}},
        {"a black background, nothing else, after the hint", {{}}, true, {1000, 100}},
        {"the same during the hint", {{}}, false, {125, 15}},
        {"an animated background", {{false, false, true}}, true, {125, 15}},
        {"a sprite", {{false, true, false}}, true, {125, 15}},
        {"no cover visible, during the hint", {}, false, {125, 15}},
        {"no cover visible, after it", {}, true, {1000, 100}},
    };
    for (auto& c : cases) EXPECT_EQ(win::period(c.shows, c.intro_done), c.p) << c.what;
}

TEST(NarvoTray, TipAndMenuFollowTheHotkey) {
    EXPECT_EQ(win::tray_tip(true), "Narvo is on. Ctrl+Alt+F turns it off");
    EXPECT_EQ(win::tray_tip(false), "Narvo is on. Click here to turn it off");
    using Items = std::vector<os::tray::Item>;
    // The turn-off entry keeps id 1 in both forms, with or without the shortcut. The tab makes a
    // Windows menu set the shortcut in its own column.
    EXPECT_EQ(win::menu_items(true, true), (Items{{1, "Turn off Narvo\tCtrl+Alt+F"}, {2, "Open Narvo menu"}}));
    EXPECT_EQ(win::menu_items(false, false), (Items{{1, "Turn off Narvo"}}));
}

}  // namespace
