// The companion running in this process against the simulated PC, on a thread of its own with the
// clock held still and stepped by the test: which monitors get covers and with what windows, the fade,
// the pixels the covers show, stepping aside for full-screen programs, waking a screen, the hotkey, the
// tray, reloads, display changes, a try that ends by itself, a second start and the exit codes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "companion/src/narvo/app.h"
#include "companion/tests/scene_support.h"
#include "lib/config/config.h"
#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/hotkey.h"
#include "platform/os/mutex.h"
#include "platform/os/process.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"
#include "platform/sim/wnd.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using os::wnd::Area;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr std::uint32_t WM_CLOSE = 0x0010, WM_LBUTTONUP = 0x0202, WM_RBUTTONUP = 0x0205, WM_LBUTTONDOWN = 0x0201;

sim::Monitor monitor(std::string device, int x, int y, int w, int h, bool primary = false) {
    return {std::move(device), x, y, w, h, primary};
}
const sim::Monitor MAIN = monitor("\\\\.\\DISPLAY1", 0, 0, 1280, 720, true);
const sim::Monitor LEFT = monitor("\\\\.\\DISPLAY2", -640, 0, 640, 360);
const sim::Monitor RIGHT = monitor("\\\\.\\DISPLAY3", 1280, 0, 480, 270);

Area rect_of(const sim::Monitor& m) { return {m.x, m.y, m.w, m.h}; }

// The companion's program on a thread, as if started with these arguments.
class Companion {
public:
    explicit Companion(Args args) : thread_([this, args] {
        code_ = win::run(args);
        done_ = true;
    }) {
        // until its loop runs (its main window is there) or it has ended
        for (int i = 0; i < 2000 && !done_ && !os::window::find("KorvelinNarvo"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sim::wnd::settle();
    }
    ~Companion() {
        if (thread_.joinable()) stop();
    }
    bool done() const { return done_; }
    // Closes it as the main program does (WM_CLOSE to its window) and waits for its end.
    int stop() {
        if (auto w = os::window::find("KorvelinNarvo"); w && !done_) (void)os::window::post(*w, WM_CLOSE);
        return wait();
    }
    int wait() {
        for (int i = 0; i < 200 && !done_; ++i) sim::wnd::settle();
        thread_.join();
        return code_;
    }

private:
    std::atomic<bool> done_{false};
    int code_ = -1;
    std::thread thread_;
};

std::vector<sim::wnd::View> windows_of(std::string_view cls) {
    std::vector<sim::wnd::View> out;
    for (auto& w : sim::wnd::windows())
        if (w.cls == cls) out.push_back(w);
    return out;
}
std::vector<sim::wnd::View> covers() { return windows_of("KorvelinNarvoScreen"); }
std::vector<Area> cover_rects() {
    std::vector<Area> out;
    for (auto& c : covers()) out.push_back(c.rect);
    return out;
}
std::vector<bool> shown() {
    std::vector<bool> out;
    for (auto& c : covers()) out.push_back(c.visible);
    return out;
}
std::vector<os::wnd::Handle> handles() {
    std::vector<os::wnd::Handle> out;
    for (auto& c : covers()) out.push_back(c.h);
    return out;
}
std::optional<sim::wnd::Timer> frame_timer() {
    for (auto& w : windows_of("KorvelinNarvo"))
        for (auto& t : w.timers)
            if (t.id == win::FRAME_TIMER) return t;
    return std::nullopt;
}

// The clock moves on by `ms`, in steps of `step` ms, the companion doing all it has to at each.
void pass(int ms, int step = 16) {
    for (int t = 0; t < ms; t += step) {
        sim::wnd::advance(std::chrono::milliseconds(std::min(step, ms - t)));
        sim::wnd::settle();
    }
}

struct Narvo : ::testing::Test {
    TempDir dir;
    fs::path data = dir / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};

    void SetUp() override {
        machine({MAIN, LEFT});
        sim::wnd::configure({.manual_clock = true});
    }
    void TearDown() override {
        sim::wnd::configure();
        sim::builtin_tools();
        sim::remove_tool("Korvelin.exe");
        sim::reset();
    }
    static void machine(std::vector<sim::Monitor> monitors) {
        auto m = sim::default_pc();
        m.monitors = std::move(monitors);
        m.clock.now = 133590500000000000ull;  // a fixed time of day, so the clock face stays as it is
        sim::reset(std::move(m));
    }
    void settings(const config::Config& c) { ASSERT_TRUE(config::save(c, data)); }
    // A window of another program, brought to the front.
    static void front(std::string cls, Area r, std::uint32_t pid = 4242, bool minimised = false, bool visible = true) {
        sim::write([&](sim::Machine& m) {
            sim::Window w;
            w.id = m.desktop.next_id++;
            w.cls = std::move(cls);
            w.pid = pid;
            w.visible = visible;
            w.minimised = minimised;
            w.x = r.x;
            w.y = r.y;
            w.w = r.w;
            w.h = r.h;
            m.desktop.windows.insert(m.desktop.windows.begin(), w);
            m.desktop.foreground = w.id;
        });
        sim::wnd::settle();
    }
    static std::vector<sim::Box> boxes() {
        return sim::read([](const sim::Machine& m) { return m.shell.boxes; });
    }
    static std::vector<sim::Launched> launched() {
        return sim::read([](const sim::Machine& m) { return m.shell.launched; });
    }
};

TEST_F(Narvo, CoversTheChosenMonitorsWithItsWindows) {
    struct Case {
        const char* what;
        std::vector<sim::Monitor> monitors;
        std::vector<std::string> cover;
        Args args;
        std::vector<Area> covers;
    };
    auto zero = monitor("\\\\.\\DISPLAY4", 1760, 0, 0, 270);
    const Case cases[] = {
        {"two monitors: the one that is not primary", {MAIN, LEFT}, {}, {"--start"}, {rect_of(LEFT)}},
        {"three: both that are not primary", {MAIN, LEFT, RIGHT}, {}, {"--start"}, {rect_of(LEFT), rect_of(RIGHT)}},
        {"three, one named", {MAIN, LEFT, RIGHT}, {RIGHT.device}, {"--start"}, {rect_of(RIGHT)}},
        {"one monitor and a try: that one", {MAIN}, {}, {"--try", "5"}, {rect_of(MAIN)}},
        {"a monitor of no size is skipped", {MAIN, zero, RIGHT}, {}, {"--start"}, {rect_of(RIGHT)}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine(c.monitors);
        config::Config cfg;
        cfg.cover = c.cover;
        settings(cfg);
        Companion narvo(c.args);
        EXPECT_EQ(cover_rects(), c.covers);
        for (auto& w : covers()) {
            EXPECT_EQ(w.ex_style, win::COVER_EX_STYLE);
            EXPECT_EQ(w.style, win::COVER_STYLE);
            EXPECT_EQ(w.title, "Narvo screen");
            EXPECT_TRUE(w.visible);
            EXPECT_EQ(w.alpha, 0);  // born transparent
        }
        auto main = windows_of("KorvelinNarvo");
        ASSERT_EQ(main.size(), 1u);
        EXPECT_EQ(main[0].title, "Narvo");
        EXPECT_EQ(main[0].ex_style, os::wnd::ex_tool_window);
        EXPECT_EQ(main[0].style, os::wnd::style_popup);
        EXPECT_EQ(main[0].rect, Area{});
        EXPECT_FALSE(main[0].visible);  // never shown
        EXPECT_EQ(frame_timer()->ms, 16u);
        auto tuning = sim::wnd::tuning();
        EXPECT_TRUE(tuning.lowered);
        EXPECT_TRUE(tuning.throttled);
        EXPECT_EQ(sim::wnd::hooks(), 1u);
        ASSERT_EQ(sim::wnd::tray().size(), 1u);
        EXPECT_EQ(sim::wnd::tray()[0].tip, "Narvo is on. Ctrl+Alt+F turns it off");
        EXPECT_EQ(sim::wnd::tray()[0].callback, win::WM_TRAY);
        EXPECT_EQ(narvo.stop(), 0);
        EXPECT_TRUE(sim::wnd::windows().empty());
        EXPECT_TRUE(sim::wnd::tray().empty());
        EXPECT_EQ(sim::wnd::hooks(), 0u);
        EXPECT_FALSE(os::mutex_exists(win::MUTEX));
    }
}

TEST_F(Narvo, OneMonitorAtANormalStartShowsTheBoxAndEnds) {
    machine({MAIN});
    Companion narvo({"--start"});
    EXPECT_EQ(narvo.wait(), 0);
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].caption, "Narvo");
    EXPECT_EQ(b[0].text,
              "Narvo calms the screens you are not playing on, so it needs a second screen.\n\n"
              "Plug one in and open Narvo again.");
    EXPECT_TRUE(sim::wnd::windows().empty());
    EXPECT_FALSE(os::mutex_exists(win::MUTEX));
}

TEST_F(Narvo, ExitCodesWhenWindowsCannotBeMade) {
    struct Case {
        const char* what;
        sim::wnd::Settings s;
        int code;
    };
    const Case cases[] = {
        {"no window class", {.manual_clock = true, .fail_register = true}, 2},
        {"no main window", {.manual_clock = true, .fail_create = {"KorvelinNarvo"}}, 3},
    };
    for (auto& c : cases) {
        sim::wnd::configure(c.s);
        Companion narvo({"--start"});
        EXPECT_EQ(narvo.wait(), c.code) << c.what;
        EXPECT_TRUE(sim::wnd::windows().empty()) << c.what;
    }
    // covers that cannot be made leave a companion with its tray icon, waiting for the next rebuild
    sim::wnd::configure({.manual_clock = true, .fail_create = {"KorvelinNarvoScreen"}});
    Companion narvo({"--start"});
    EXPECT_FALSE(narvo.done());
    EXPECT_TRUE(covers().empty());
    EXPECT_EQ(sim::wnd::tray().size(), 1u);
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, FadesInThenPaintsOnlyWhatChanges) {
    Companion narvo({"--start"});
    ASSERT_EQ(covers().size(), 1u);
    std::vector<int> alphas;
    for (int i = 0; i < 16; ++i) {
        pass(32);
        if (auto a = covers()[0].alpha) alphas.push_back(*a);
    }
    ASSERT_GE(alphas.size(), 10u);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    EXPECT_GT(alphas.front(), 0);
    EXPECT_EQ(covers()[0].ex_style & os::wnd::ex_layered, 0u);  // an ordinary window once faded in
    EXPECT_FALSE(covers()[0].alpha);
    EXPECT_EQ(frame_timer()->ms, 125u);  // the hint and the sprite
    EXPECT_EQ(frame_timer()->tolerance, 15u);
    EXPECT_EQ(narvo.stop(), 0);
}

// The cover's pixmap after ticks that repainted only what changed is the whole scene drawn at once at
// the last tick's time: for a still look (only the hint changed) and for the sleeping cat.
TEST_F(Narvo, TheCoverShowsTheSceneAfterPartialRepaints) {
    struct Case {
        const char* look;
        config::Config cfg;
    };
    auto still = scene_test::look("black", "min", "none");
    auto cat = scene_test::look("black", "off", "cat");
    auto led = scene_test::look("black", "pix", "led");
    for (auto& [name, cfg] : {Case{"still", still}, Case{"cat", cat}, Case{"led", led}}) {
        SCOPED_TRACE(name);
        settings(cfg);
        sim::wnd::configure({.manual_clock = true});
        Companion narvo({"--start"});
        ASSERT_EQ(covers().size(), 1u);
        // through the fade and the hint (shown from 0.5 s to 6.1 s) and on, with the clock's steps
        int elapsed = 0;
        for (; elapsed < 7000; elapsed += 40) pass(40, 40);
        auto got = sim::wnd::pixels(covers()[0].h);
        scene::Scene s(cfg, scene::pictures(cfg, data), LEFT.w, LEFT.h);
        auto local = os::local_time();
        scene::Clock clock{local.hour, local.minute, local.second};
        // the last tick was at one of the last steps
        bool same = false;
        for (int back = 0; back <= 400 && !same; back += 40)
            same = scene_test::frame(s, (elapsed - back) / 1000.0, clock) == got;
        EXPECT_TRUE(same);
        scene_test::write_png(scene_test::build_dir("narvo-shots") / ("sim-cover-" + std::string(name) + ".png"),
                              scene_test::pixmap_of(got, LEFT.w, LEFT.h));
        EXPECT_EQ(narvo.stop(), 0);
    }
}

TEST_F(Narvo, StepsAsideForAFullScreenProgramAndComesBack) {
    machine({MAIN, LEFT, RIGHT});
    Companion narvo({"--start"});
    pass(500);
    ASSERT_EQ(shown(), (std::vector<bool>{true, true}));
    struct Case {
        const char* what;
        std::string cls;
        Area rect;
        std::uint32_t pid;
        bool minimised, visible;
        std::vector<bool> shown;
    };
    auto over = [](const sim::Monitor& m, int by) { return Area{m.x - by, m.y - by, m.w + 2 * by, m.h + 2 * by}; };
    const Case cases[] = {
        {"a borderless game on the left", "UnrealWindow", rect_of(LEFT), 4242, false, true, {false, true}},
        {"maximised on the right, 8 px over", "Chrome_WidgetWin_1", over(RIGHT, 8), 4242, false, true, {true, false}},
        {"across two monitors", "UnrealWindow", {-640, 0, 1920, 720}, 4242, false, true, {true, true}},
        {"a window on the primary", "UnrealWindow", rect_of(MAIN), 4242, false, true, {true, true}},
        {"the desktop", "Progman", rect_of(LEFT), 4242, false, true, {true, true}},
        {"the taskbar", "Shell_SecondaryTrayWnd", rect_of(LEFT), 4242, false, true, {true, true}},
        {"a minimised game", "UnrealWindow", rect_of(LEFT), 4242, true, true, {true, true}},
        {"an invisible window", "UnrealWindow", rect_of(LEFT), 4242, false, false, {true, true}},
        {"a window of the companion's own process", "UnrealWindow", rect_of(LEFT), std::uint32_t(os::process_id()),
         false, true, {true, true}},
    };
    for (auto& c : cases) {
        // hidden first, so that coming back is seen too
        front("UnrealWindow", rect_of(LEFT));
        ASSERT_EQ(shown(), (std::vector<bool>{false, true})) << c.what;
        front(c.cls, c.rect, c.pid, c.minimised, c.visible);
        if (c.pid == os::process_id()) pass(1000, 100);  // no event for its own windows: the check once a second
        EXPECT_EQ(shown(), c.shown) << c.what;
    }
    // a stepped-aside cover takes no part in the timer's period
    front("UnrealWindow", rect_of(LEFT));
    pass(7000, 250);
    EXPECT_EQ(frame_timer()->ms, 125u);  // the right one still sleeps with its cat
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, WithoutTheHookTheCheckOnceASecondStillStepsAside) {
    sim::wnd::configure({.manual_clock = true, .fail_hook = true});
    Companion narvo({"--start"});
    pass(500);
    front("UnrealWindow", rect_of(LEFT));
    EXPECT_EQ(shown(), std::vector<bool>{true});
    pass(1100, 50);
    EXPECT_EQ(shown(), std::vector<bool>{false});
    // with every cover aside and the hint over, the tick runs once a second
    pass(6000, 250);
    EXPECT_EQ(frame_timer()->ms, 1000u);
    EXPECT_EQ(frame_timer()->tolerance, 100u);
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, ATryNeverStepsAside) {
    Companion narvo({"--try", "10"});
    pass(500);
    front("UnrealWindow", rect_of(LEFT));
    pass(1100, 50);
    EXPECT_EQ(shown(), std::vector<bool>{true});
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, ADoubleClickWakesAScreenAndTheLastEndsTheCompanion) {
    machine({MAIN, LEFT, RIGHT});
    Companion narvo({"--start"});
    pass(500);
    front("UnrealWindow", {0, 0, 300, 200});  // the game the user plays keeps the focus
    auto before = sim::read([](const sim::Machine& m) { return m.desktop.foreground; });
    auto first = handles();
    ASSERT_EQ(first.size(), 2u);
    sim::wnd::double_click(first[0], 20, 20);
    sim::wnd::settle();
    EXPECT_EQ(handles(), std::vector<os::wnd::Handle>{first[1]});
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.desktop.foreground; }), before);
    EXPECT_FALSE(narvo.done());
    sim::wnd::double_click(first[1]);
    EXPECT_EQ(narvo.wait(), 0);
    EXPECT_TRUE(sim::wnd::windows().empty());
    // the settings are as they were: the next start covers both again
    Companion again({"--start"});
    EXPECT_EQ(covers().size(), 2u);
}

TEST_F(Narvo, CtrlAltFEndsItUnlessAnotherProgramHoldsTheKeys) {
    auto press = [] {
        sim::write([](sim::Machine& m) {
            m.hotkeys.pressed.push_back({os::hotkey::mod_control | os::hotkey::mod_alt, 'F'});
        });
        sim::wnd::settle();
    };
    {
        Companion narvo({"--start"});
        press();
        EXPECT_EQ(narvo.wait(), 0);
        EXPECT_TRUE(sim::read([](const sim::Machine& m) { return m.hotkeys.registered.empty(); }));
    }
    sim::write([](sim::Machine& m) {
        m.hotkeys.registered.push_back({0, 9, 1, os::hotkey::mod_control | os::hotkey::mod_alt, 'F', 0});
    });
    Companion narvo({"--start"});
    EXPECT_EQ(sim::wnd::tray()[0].tip, "Narvo is on. Click here to turn it off");
    press();
    pass(200);
    EXPECT_FALSE(narvo.done());
    sim::wnd::tray_click(WM_RBUTTONUP);
    sim::wnd::settle();
    ASSERT_EQ(sim::wnd::menus().size(), 1u);
    EXPECT_EQ(sim::wnd::menus()[0], (std::vector<os::tray::Item>{{1, "Turn off Narvo"}}));
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, TheTrayMenuTurnsItOffOrOpensTheMainProgram) {
    sim::add_tool("Korvelin.exe", [](const os::proc::Launch&) { return 0u; });
    Companion narvo({"--start"});
    sim::wnd::choose(2);
    sim::wnd::tray_click(WM_LBUTTONDOWN);  // only a button's release opens the menu
    sim::wnd::settle();
    EXPECT_TRUE(sim::wnd::menus().empty());
    sim::wnd::tray_click(WM_LBUTTONUP);
    sim::wnd::settle();
    ASSERT_EQ(sim::wnd::menus().size(), 1u);
    EXPECT_EQ(sim::wnd::menus()[0],
              (std::vector<os::tray::Item>{{1, "Turn off Narvo\tCtrl+Alt+F"}, {2, "Open Narvo menu"}}));
    auto l = launched();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(fs::path(l[0].exe), os::exe_dir() / "Korvelin.exe");
    EXPECT_EQ(l[0].args, Args{"--narvo-app"});
    EXPECT_FALSE(narvo.done());

    // the shell restarts: the icon comes back
    sim::wnd::restart_shell();
    sim::wnd::settle();
    ASSERT_EQ(sim::wnd::tray().size(), 1u);

    sim::wnd::choose(1);
    sim::wnd::tray_click(WM_RBUTTONUP);
    EXPECT_EQ(narvo.wait(), 0);
}

TEST_F(Narvo, AReloadRebuildsFromTheSettings60MsLater) {
    machine({MAIN, LEFT, RIGHT});
    Companion narvo({"--start"});
    auto first = handles();
    ASSERT_EQ(first.size(), 2u);
    config::Config cfg;
    cfg.cover = {RIGHT.device};
    cfg.mid = "dvd";
    settings(cfg);
    auto main = os::window::find("KorvelinNarvo");
    ASSERT_TRUE(main);
    ASSERT_TRUE(os::window::post(*main, win::WM_RELOAD));
    pass(40, 20);
    ASSERT_TRUE(os::window::post(*main, win::WM_RELOAD));  // a second one within the delay starts it again
    pass(40, 20);
    EXPECT_EQ(handles(), first);
    pass(40, 20);
    EXPECT_EQ(cover_rects(), std::vector<Area>{rect_of(RIGHT)});
    auto second = handles();
    EXPECT_NE(second[0], first[1]);
    pass(500, 20);
    EXPECT_EQ(frame_timer()->ms, 33u);  // the logo bounces
    EXPECT_EQ(frame_timer()->tolerance, 0u);
    pass(100, 20);
    EXPECT_EQ(handles(), second);  // one rebuild for the two reloads

    // a file that cannot be read gives the defaults
    testing_support::write(data / "narvo.json", "{\"cover\": [");
    ASSERT_TRUE(os::window::post(*main, win::WM_RELOAD));
    pass(100, 20);
    EXPECT_EQ(cover_rects(), (std::vector<Area>{rect_of(LEFT), rect_of(RIGHT)}));
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, MonitorsAddedRemovedResizedOrRescaledRebuild700MsLater) {
    struct Case {
        const char* what;
        std::vector<sim::Monitor> monitors;
        std::vector<Area> covers;
    };
    auto bigger = LEFT;
    bigger.w = 800;
    bigger.h = 450;
    bigger.x = -800;
    auto scaled = LEFT;
    scaled.dpi = 144;
    const Case cases[] = {
        {"a third monitor", {MAIN, LEFT, RIGHT}, {rect_of(LEFT), rect_of(RIGHT)}},
        {"one removed", {MAIN, RIGHT}, {rect_of(RIGHT)}},
        {"a new resolution", {MAIN, bigger}, {rect_of(bigger)}},
        {"a new scale", {MAIN, scaled}, {rect_of(LEFT)}},
        {"only one left", {MAIN}, {}},
        {"back to two", {MAIN, LEFT}, {rect_of(LEFT)}},
    };
    Companion narvo({"--start"});
    for (auto& c : cases) {
        auto before = handles();
        auto rects = cover_rects();
        sim::write([&](sim::Machine& m) { m.monitors = c.monitors; });
        sim::wnd::settle();
        pass(680, 20);
        EXPECT_EQ(handles(), before) << c.what;  // not yet
        EXPECT_EQ(cover_rects(), rects) << c.what;
        pass(40, 20);
        EXPECT_EQ(cover_rects(), c.covers) << c.what;
        if (!c.covers.empty()) {
            EXPECT_NE(handles(), before) << c.what;
        }
        EXPECT_FALSE(narvo.done()) << c.what;  // with one monitor it waits for the next change
    }
    EXPECT_EQ(narvo.stop(), 0);
}

TEST_F(Narvo, ATryEndsByItselfCountingFromTheLastRebuild) {
    struct Case {
        Args args;
        int reload_at;  // ms, or -1
        int from, to;   // when it ends, ms (ticks come every 125 ms, steps of 50)
    };
    const Case cases[] = {
        {{"--try", "2"}, -1, 2000, 2300},
        {{"--try"}, -1, 8000, 8300},
        {{"--try", "2"}, 1000, 3050, 3400},  // the try starts again at the rebuild, 60 ms after the reload
    };
    for (auto& c : cases) {
        sim::wnd::configure({.manual_clock = true});
        Companion narvo(c.args);
        int t = 0;
        for (; t < 10000 && !narvo.done(); t += 50) {
            if (t == c.reload_at) {
                EXPECT_TRUE(os::window::post(*os::window::find("KorvelinNarvo"), win::WM_RELOAD));
            }
            pass(50, 50);
        }
        EXPECT_EQ(narvo.wait(), 0);
        EXPECT_GE(t, c.from) << c.args.size() << " " << c.reload_at;
        EXPECT_LE(t, c.to) << c.args.size() << " " << c.reload_at;
    }
}

TEST_F(Narvo, ASecondStartHandsOverAndEnds) {
    Companion first({"--start"});
    auto before = handles();
    {
        Companion second({"--start"});
        EXPECT_EQ(second.wait(), 0);
    }
    EXPECT_TRUE(sim::wnd::tray().size() == 1);
    pass(100, 20);
    EXPECT_NE(handles(), before);  // the first reloaded

    // without arguments beside the main program: that opens, and the running one is left alone
    sim::add_tool("Korvelin.exe", [](const os::proc::Launch&) { return 0u; });
    {
        Companion second({});
        EXPECT_EQ(second.wait(), 0);
    }
    ASSERT_EQ(launched().size(), 1u);
    EXPECT_EQ(launched()[0].args, Args{"--narvo-app"});
    EXPECT_FALSE(first.done());

    // without arguments and without the main program: the running one is switched off
    sim::remove_tool("Korvelin.exe");
    {
        Companion second({});
        EXPECT_EQ(second.wait(), 0);
    }
    EXPECT_EQ(first.wait(), 0);
}

TEST_F(Narvo, ASecondStartWaitsForAFirstThatIsStillStarting) {
    // the first has its mutex but no window yet
    auto mutex = os::NamedMutex::create(win::MUTEX);
    ASSERT_TRUE(mutex);
    std::atomic<int> code{-1};
    std::thread second([&] { code = win::run(Args{"--start"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(code, -1);
    sim::write([](sim::Machine& m) {
        sim::Window w;
        w.id = 99;
        w.cls = "KorvelinNarvo";
        w.close_on_wm_close = false;
        m.desktop.windows.push_back(w);
    });
    second.join();
    EXPECT_EQ(code, 0);
    auto got = sim::read([](const sim::Machine& m) { return m.desktop.windows.back().received; });
    EXPECT_EQ(got, std::vector<std::uint32_t>{win::WM_RELOAD});
}

}  // namespace
