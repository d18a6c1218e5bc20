// The shell's commands on the simulated PC: boot and status as the page receives them, the real
// companion (the Linux build's Narvo.exe, a process of its own on the same simulated PC) started,
// stopped and told to reload, and every page id against the simulated shell's log of what it was asked
// to open.
#include "app/src/shell/commands.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/src/companion/control.h"
#include "app/src/companion/look.h"
#include "app/src/core/process_args.h"
#include "app/src/shell/links.h"
#include "app/src/web/web.h"
#include "app/tests/support/baked_png.h"
#include "app/tests/support/call.h"
#include "app/tests/support/narvo.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/mutex.h"
#include "platform/os/programs.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using cmd::json;
using testing_support::call;
using testing_support::eventually;
using testing_support::narvo_up;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs the shell's commands as the page would, through call(), against a simulated PC kept in a
// file so that a companion in another process shares its windows and monitors. The tests read the
// effects back from that machine: which windows exist and what they received, which programs were
// launched and which targets were opened. A real companion starts and stops in its own time, so
// its state is polled with eventually() and not read once. Where only the messages sent to it
// matter, stubborn_companion() puts a bare window in its place.
class SimShell : public ::testing::Test {
protected:
    // Declared in the order of use: `data` needs `tmp`, and `env` needs `data`. The variable has
    // to be set before SetUp attaches the machine and before a companion is launched.
    TempDir tmp;
    fs::path data = tmp / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};

    // the simulated PC in a file of the data folder, where the companion the commands start finds it
    void SetUp() override { sim::attach(data / "sim-machine.json"); }
    void TearDown() override {
        // Comes first, because the companion is a process of its own on the same simulated PC and
        // has to be gone before that PC is reset.
        EXPECT_TRUE(testing_support::end_narvo());
        // The arguments belong to the whole test process; left in place, they would change the
        // page and the `solo` value that a later boot reports.
        core::set_process_args({});
        sim::reset();
    }

    static std::vector<sim::Window> narvo_windows() {
        // Picks the companion's windows out by class and returns copies, so a later change to the
        // machine shows only after another call.
        return sim::read([](const sim::Machine& m) {
            std::vector<sim::Window> out;
            for (auto& w : m.desktop.windows)
                if (w.cls == "KorvelinNarvo") out.push_back(w);
            return out;
        });
    }
    static std::vector<sim::Launched> launched() {
        return sim::read([](const sim::Machine& m) { return m.shell.launched; });
    }
    static std::vector<sim::Opened> opened() {
        return sim::read([](const sim::Machine& m) { return m.shell.opened; });
    }
    // A companion window that stays open whatever it receives (to see the messages it got).
    static void stubborn_companion() {
        sim::write([](sim::Machine& m) { m.desktop.windows.push_back({77, "KorvelinNarvo", "", 0, false, false, {}}); });
    }
};

// The raw string holds JSON escapes: `\\\\.\\DISPLAY1` stands for the device name `\\.\DISPLAY1`.
// `rc` is left, top, width and height, so the second monitor begins at -1920, to the left of the
// main one.
constexpr const char* SCREENS =
    R"([{"name":"\\\\.\\DISPLAY1","rc":[0,0,2560,1440],"main":true},{"name":"\\\\.\\DISPLAY2","rc":[-1920,180,1920,1080],"main":false}])";

TEST_F(SimShell, StatusAndBootAnswers) {
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(call("status")->dump(), std::string(R"({"on":false,"screens":)") + SCREENS + "}");
    EXPECT_EQ(call("boot")->dump(),
              std::string(R"({"page":"home","version":"0.4.0","narvo":{"bg":"black","clk":"off","mid":"cat","dim":100,)"
                          R"("rgb":"#ff7a1a","spd":"classic","size":"m","text":false,"photo":false,"ball":true,"h24":false,)"
                          R"("cover":[]},"status":{"on":false,"screens":)") +
                  SCREENS + R"(},"solo":false,"sound":true,"pc":null})");

    // the Narvo-only window started on its page, with a stored look, sound off, My PC entries and
    // the companion running
    core::set_process_args({"C:\\Program Files\\Korvelin\\Korvelin.exe", "--narvo-app", "--narvo-page"});
    config::Config look;
    look.bg = "ocean";
    look.cover = {"\\\\.\\DISPLAY2"};
    // Written straight to the data folder, not through a command, so boot has to read the stored
    // file to report "ocean".
    ASSERT_TRUE(config::save(look, data));
    ASSERT_TRUE(call("set_sound", {{"on", false}}));
    ASSERT_TRUE(call("save_pc", {{"pc", {{"cpu", "Ryzen 7"}}}}));
    ASSERT_TRUE(call("start_narvo", {{"preview", false}}));
    // The start command returns before the companion is up; without this wait, `on` could still be
    // false below.
    ASSERT_TRUE(eventually([] { return narvo_up(); }));
    EXPECT_EQ(call("boot")->dump(),
              std::string(R"({"page":"narvo","version":"0.4.0","narvo":{"bg":"ocean","clk":"off","mid":"cat","dim":100,)"
                          R"("rgb":"#ff7a1a","spd":"classic","size":"m","text":false,"photo":false,"ball":true,"h24":false,)"
                          R"("cover":["\\\\.\\DISPLAY2"]},"status":{"on":true,"screens":)") +
                  SCREENS + R"(},"solo":true,"sound":false,"pc":{"cpu":"Ryzen 7"}})");
}

TEST_F(SimShell, StatusKeepsTheMonitorOrder) {
    sim::write([](sim::Machine& m) {
        // The main monitor comes second here and the other one lies further right, so sorting by
        // position or putting the main one first would fail the check.
        m.monitors = {{"\\\\.\\DISPLAY3", 2560, 0, 1280, 1024, false}, {"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true}};
    });
    EXPECT_EQ(call("status")->dump(),
              R"({"on":false,"screens":[{"name":"\\\\.\\DISPLAY3","rc":[2560,0,1280,1024],"main":false},)"
              R"({"name":"\\\\.\\DISPLAY1","rc":[0,0,2560,1440],"main":true}]})");
}

TEST_F(SimShell, StartNarvoStartsTheCompanionBesideTheProgram) {
    struct Case {
        bool preview;
        std::vector<std::string> args;
    };
    // Each case must give its own command line: a preview starts with `--try 8`, a lasting start
    // with `--start`.
    for (auto c : {Case{true, {"--try", "8"}}, Case{false, {"--start"}}}) {
        auto r = call("start_narvo", {{"preview", c.preview}});
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, nullptr);
        auto l = launched();
        // ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(fs::path(l.back().exe), os::exe_dir() / "Narvo.exe");
        EXPECT_EQ(l.back().args, c.args);
        EXPECT_EQ(l.back().verb, "open");
        // it covers the second monitor, and the page sees it run
        ASSERT_TRUE(eventually([] { return narvo_up(); }));
        auto cover = testing_support::narvo_windows()[0];
        EXPECT_EQ((std::vector<int>{cover.x, cover.y, cover.w, cover.h}), (std::vector<int>{-1920, 180, 1920, 1080}));
        EXPECT_EQ((*call("status"))["on"], true);
        // Ends this round's companion, or the next case would be handed to it instead of starting
        // a new one.
        ASSERT_TRUE(testing_support::end_narvo());
    }
    // a second start is handed to the running companion, which rebuilds its covers and stays the only one
    ASSERT_TRUE(call("start_narvo", {{"preview", false}}));
    ASSERT_TRUE(eventually([] { return narvo_up(); }));
    // The window's id is kept because rebuilt covers get new ones; the count of windows alone
    // could not show that anything happened.
    auto before = testing_support::narvo_windows()[0].id;
    ASSERT_TRUE(call("start_narvo", {{"preview", true}}));
    // Two launches from the loop and two from here: a start that is handed over still launches the
    // program once more.
    EXPECT_EQ(launched().size(), 4u);
    EXPECT_TRUE(eventually([&] { return narvo_up() && testing_support::narvo_windows()[0].id != before; }));
    EXPECT_EQ(narvo_windows().size(), 1u);
}

TEST_F(SimShell, StartNarvoWithoutTheCompanionInstalled) {
    // Korv Mode gets the same sentence as the command; an own path without a folder counts as missing too
    EXPECT_EQ(companion::launch_narvo_beside(tmp / "Korvelin.exe", true).error(),
              "Narvo.exe is missing. Please install Korvelin again.");
    EXPECT_EQ(companion::launch_narvo_beside("Korvelin.exe", true).error(), "Narvo.exe is missing. Please install Korvelin again.");
    // The missing program is noticed before a launch is tried, so the log stays empty.
    EXPECT_TRUE(launched().empty());
}

TEST_F(SimShell, StopNarvoEndsTheCompanion) {
    ASSERT_TRUE(call("start_narvo", {{"preview", false}}));
    ASSERT_TRUE(eventually([] { return narvo_up(); }));
    // Read while the window still exists, since the process id is found through it.
    auto pid = narvo_windows()[0].pid;
    EXPECT_EQ(*call("stop_narvo"), nullptr);
    EXPECT_TRUE(eventually(testing_support::narvo_gone));
    // Signal 0 sends nothing and only asks whether the process exists. An ended process that has
    // not been reaped still answers, so the check is polled.
    EXPECT_TRUE(eventually([&] { return ::kill(pid_t(pid), 0) != 0; }));  // the process has ended
    EXPECT_EQ((*call("status"))["on"], false);
    EXPECT_EQ(*call("stop_narvo"), nullptr);  // nothing runs: nothing happens

    stubborn_companion();
    ASSERT_TRUE(call("stop_narvo"));
    ASSERT_EQ(narvo_windows().size(), 1u);
    // Stopping sends the window one message and no second one, even though it stays open.
    EXPECT_EQ(narvo_windows()[0].received, std::vector<std::uint32_t>{0x0010});
}

TEST_F(SimShell, StopRightAfterAStartStillEndsTheCompanion) {
    // "off" clicked while the companion is still starting (before its window exists) is not lost
    ASSERT_TRUE(companion::launch_narvo(false));
    EXPECT_EQ(*call("stop_narvo"), nullptr);
    // There may be no window to watch yet, so the companion's mutex shows whether it is still
    // there.
    EXPECT_TRUE(eventually([] { return !os::mutex_exists(companion::NARVO_MUTEX); }));
    // and it does not come up afterwards
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(os::mutex_exists(companion::NARVO_MUTEX));
    EXPECT_FALSE(narvo_up());
    EXPECT_EQ((*call("status"))["on"], false);
    EXPECT_TRUE(testing_support::end_narvo());
}

TEST_F(SimShell, OpenKorvelinStartsTheProgramItself) {
    ScopedEnv child("KORVELIN_TEST_CHILD_EXIT", "0");  // the started test program ends at once
    auto r = call("open_korvelin");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, nullptr);
    auto l = launched();
    ASSERT_EQ(l.size(), 1u);
    // The program itself is this test's executable here, which is why the variable above is
    // needed.
    EXPECT_EQ(fs::path(l[0].exe), os::exe_path());
    EXPECT_TRUE(l[0].args.empty());
}

TEST_F(SimShell, TheLookSaveTellsARunningCompanionOnlyAfterSuccess) {
    stubborn_companion();
    // Reads the first companion window, which is the stubborn one, as these saves start no other.
    auto received = [] { return narvo_windows()[0].received; };
    auto icon = testing_support::base64(testing_support::baked_png(424, 424));
    json cfg = companion::config_json(config::Config{});

    // The icon is good and the photo is not. One bad picture fails the whole save, and the
    // companion must hear nothing of it.
    auto r = call("save_narvo", {{"cfg", cfg}, {"art", {{"icon", icon}, {"photo", "not base64"}}}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(received().empty());
    // A folder with something in it stands where the file belongs, so it can be neither written
    // nor replaced as a file.
    fs::create_directories(data / "narvo.json" / "inner");  // the last write fails
    r = call("save_narvo", {{"cfg", cfg}, {"art", {{"icon", icon}}}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(received().empty());
    fs::remove_all(data / "narvo.json");

    ASSERT_TRUE(call("save_narvo", {{"cfg", cfg}, {"art", json::object()}}));
    // One message for each successful save; the two failed ones above left none, so this list
    // holds one entry and the next check expects two.
    EXPECT_EQ(received(), std::vector<std::uint32_t>{0x8002});
    // The pictures may also come as an array, with null in the places that carry nothing.
    ASSERT_TRUE(call("save_narvo", {{"cfg", cfg}, {"art", json::array({nullptr, nullptr, icon})}}));
    EXPECT_EQ(received(), (std::vector<std::uint32_t>{0x8002, 0x8002}));
}

TEST_F(SimShell, TheLookSaveReloadsTheRunningCompanion) {
    ASSERT_TRUE(call("start_narvo", {{"preview", false}}));
    ASSERT_TRUE(eventually([] { return narvo_up(); }));
    config::Config look;
    look.cover = {"\\\\.\\DISPLAY1"};  // the primary, named: covered instead of the second
    look.mid = "dvd";
    auto r = call("save_narvo", {{"cfg", companion::config_json(look)}, {"art", json::object()}});
    ASSERT_TRUE(r) << r.error();
    // Polled, because the companion reloads in its own process. The cover has to move from the
    // second monitor at -1920,180 to the main one at 0,0 with 2560 x 1440, and the old cover must
    // be gone.
    EXPECT_TRUE(eventually([] {
        auto c = testing_support::narvo_windows();
        return c.size() == 1 && c[0].x == 0 && c[0].y == 0 && c[0].w == 2560 && c[0].h == 1440;
    }));
}

TEST_F(SimShell, TheLookSaveStartsNoCompanion) {
    auto r = call("save_narvo", {{"cfg", companion::config_json(config::Config{})}, {"art", json::object()}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, nullptr);
    // Saving a look only informs a companion that already runs; with none there, it succeeds and
    // launches nothing.
    EXPECT_TRUE(launched().empty());
    EXPECT_TRUE(narvo_windows().empty());
}

TEST_F(SimShell, KnownIdsOpenExactlyTheirCompiledInTarget) {
    struct Table {
        const char* command;
        std::span<const shell::Page> pages;
        // The expected length is written out, so adding or dropping an entry in a table has to be
        // repeated here.
        std::size_t size;
    };
    const Table tables[] = {
        {"open_setting", shell::settings_pages(), 12},
        {"open_link", shell::vendor_links(), 23},
        {"sell_open", shell::site_pages(), 4},
    };
    testing_support::write(data / "crash.txt", "Korvelin 0.4.0: a.cpp:1:2");  // sell_open "crash" needs a note
    for (auto& t : tables) {
        EXPECT_EQ(t.pages.size(), t.size) << t.command;
        for (auto& p : t.pages) {
            // Clears the log of opened targets, so the single entry checked below belongs to this
            // id alone.
            sim::reset();
            auto r = call(t.command, {{"id", p.id}});
            ASSERT_TRUE(r) << t.command << " " << p.id << ": " << r.error();
            EXPECT_EQ(*r, nullptr);
            auto o = opened();
            ASSERT_EQ(o.size(), 1u) << p.id;
            EXPECT_EQ(o[0].target, p.target);
            EXPECT_EQ(o[0].verb, "open");
            EXPECT_EQ(o[0].params, "");
            // The settings targets use schemes of their own, such as `ms-settings:`, and are not
            // web addresses, so only the other two tables go through check_url.
            if (std::string_view(t.command) != "open_setting") {
                EXPECT_TRUE(web::check_url(p.target)) << p.target;
            }
        }
    }
    const std::pair<std::string, std::string> spot[] = {
        {"security", "windowsdefender:"},
        {"game", "ms-settings:gaming-gamemode"},
        {"rdp", "ms-settings:remotedesktop"},
    };
    for (auto& [id, target] : spot) EXPECT_EQ(shell::find_page(shell::settings_pages(), id), target);
    // Two ids may share one target; this pair has to stay equal.
    EXPECT_EQ(shell::find_page(shell::site_pages(), "releases"), shell::find_page(shell::site_pages(), "site"));
}

TEST_F(SimShell, UnknownIdsNeverReachTheShell) {
    // Near misses of real ids: other case, a trailing space or newline, a bare prefix, a full
    // target in place of its id, and ids from another command's table, such as "game" for
    // open_link. Each has to match an id of its own table exactly or be refused.
    const std::pair<const char*, const char*> cases[] = {
        {"open_setting", "Power"},
        {"open_setting", "power "},
        {"open_setting", ""},
        {"open_setting", "ms-settings:display"},
        {"open_setting", "app:razer"},
        {"open_setting", "site"},
        {"open_link", "gpu:AMD"},
        {"open_link", "https://www.nvidia.com/en-us/drivers/"},
        {"open_link", "app:"},
        {"open_link", "bios:msi\n"},
        {"open_link", "game"},
        {"sell_open", "Site"},
        {"sell_open", "support"},
        {"sell_open", "app:logitech"},
        {"sell_open", "file:///C:/Windows/System32/cmd.exe"},
    };
    for (auto& [command, id] : cases) {
        auto r = call(command, {{"id", id}});
        ASSERT_FALSE(r) << command << " " << id;
        EXPECT_EQ(r.error(), "Unknown page");
    }
    // "crash" is a known id, so it gets past the lookup and fails for its own reason, with a
    // different text.
    auto r = call("sell_open", {{"id", "crash"}});  // no crash note
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "There is no crash note.");
    // Checked once at the end: the log is not reset between the cases, so an empty one covers them
    // together.
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(launched().empty());
}

TEST_F(SimShell, ImitatedProgramsArePresentWhereverTheyAreLookedFor) {
    EXPECT_TRUE(os::proc::present(os::exe_dir() / "Narvo.exe"));
    // The folder does not exist and the case differs, so an imitated program is recognised by its
    // file name alone.
    EXPECT_TRUE(os::proc::present("/nowhere/TASKKILL.EXE"));
    EXPECT_TRUE(os::proc::present(os::exe_path()));
    // The counter-example: this name is neither imitated nor on disk.
    EXPECT_FALSE(os::proc::present(tmp / "Other.exe"));
}

}  // namespace
