// The live monitor on the simulated PC, end to end through the seam and the command table: readings
// with and without the NVIDIA driver and the counters, a play session with its heat episode, the
// busiest programs, the Defender scan and Windows' tools.
#include <gtest/gtest.h>

#include <future>

#include "app/src/cmd/dispatch.h"
#include "app/src/mon/procs.h"
#include "app/src/mon/sample.h"
#include "app/src/mon/sensors.h"
#include "app/src/mon/verdicts.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"
#include "platform/tests/support/testing.h"

namespace {

using cmd::json;
using testing_support::TempDir;

// Checks the live monitor in two ways: directly through mon::Sensors, mon::checks and
// mon::processes, and through the command table with `call`, which passes a reply callback and
// blocks on a future until the answer comes. SimMon sets up a fresh simulated PC for each test,
// with sensors that stand still so that exact values can be compared. Tests change that PC with
// `edit` and then read again. The scan and tool tests also look at what the PC recorded as
// launched, opened or scanned, because an answer alone would not show whether anything ran.
cmd::Answer call(const std::string& name, json args = json::object()) {
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call c{name, std::move(args), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    EXPECT_TRUE(cmd::invoke_handler(c)) << name;
    return f.get();
}

struct SimMon : ::testing::Test {
    // The machine keeps only this folder's path as text, so the folder has to live as long as the
    // fixture.
    TempDir drive;
    void SetUp() override {
        auto m = sim::default_pc();
        m.drive = drive.path().string();
        m.sensors.moving = false;
        // Keeps scans short. The test for a second scan raises this to have time to ask while the
        // first one runs.
        m.defender.scan_ms = 20;
        sim::reset(std::move(m));
    }
    // Replaces the machine before `drive` is destroyed, so no later code finds a path to a deleted
    // folder.
    void TearDown() override { sim::reset(); }
    template <class F>
    void edit(F&& f) {
        sim::write(std::forward<F>(f));
    }
};

TEST_F(SimMon, ReadingOfTheBuiltInPc) {
    mon::Sensors sensors(mon::Sources::system());
    auto j = mon::to_json(sensors.read());
    // The speed is 1.12 times the rated one: 3800 x 1.12 = 4256. Comparing the dumped text also
    // fixes the order of the keys and the difference between 40.0 and 38.
    EXPECT_EQ(j["cpu"].dump(), R"({"mhz":4256,"max_mhz":3800,"load":6,"limit":100,"throttled":false,"temp_c":40.0})");
    ASSERT_EQ(j["gpus"].size(), 1u);  // the card's own adapter row is not repeated; the remote adapter is skipped
    EXPECT_EQ(j["gpus"][0].dump(),
              R"({"name":"NVIDIA GeForce RTX 4070 SUPER","vendor":"NVIDIA","temp_c":38,"clock_mhz":210,)"
              R"("max_clock_mhz":2475,"load":1,"throttle_reasons":[],"note":null})");
    // the command answers the same shape
    auto a = call("mon_now");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["cpu_temp_note"], "Motherboard sensor. It may differ from the processor's own temperature.");
    // The raw bits stay inside the program; the answer carries "throttle_reasons" in their place.
    EXPECT_TRUE((*a)["gpus"][0].find("throttle_bits") == (*a)["gpus"][0].end());
}

TEST_F(SimMon, NoDriverAndNoCounters) {
    edit([](sim::Machine& m) {
        m.nvidia.installed = false;
        m.sensors.pdh_fails = true;
        m.sensors.adapters.push_back("Intel(R) UHD Graphics 770");
    });
    mon::Sensors sensors(mon::Sources::system());
    auto s = sensors.read();
    // Without the driver, the NVIDIA card is still listed from the adapter list, now with a note,
    // next to the Intel adapter added above.
    ASSERT_EQ(s.gpus.size(), 2u);
    EXPECT_EQ(s.gpus[0].name, "NVIDIA GeForce RTX 4070 SUPER");
    EXPECT_EQ(s.gpus[0].note, mon::nvidia_driver_note);
    EXPECT_EQ(s.gpus[1].vendor, "Intel");
    EXPECT_EQ(s.cpu.mhz, 3800u);  // the power information's speed
    // Load falls back to 0, while the temperature has a real "unknown" and is left empty.
    EXPECT_EQ(s.cpu.load, 0);
    EXPECT_EQ(s.cpu.temp_c, std::nullopt);
    // once the counters open, the next reading has them
    edit([](sim::Machine& m) { m.sensors.pdh_fails = false; });
    // The same Sensors object is asked again, so a failed opening must not be remembered for good.
    EXPECT_EQ(sensors.read().cpu.load, 6);
}

TEST_F(SimMon, CountersThatAreMissing) {
    edit([](sim::Machine& m) {
        // Takes away just two counters. The others keep working, so this is a different path from
        // the one where none of them open.
        m.sensors.pdh_missing = {"\\Thermal Zone Information(*)\\Temperature", "\\Processor Information(_Total)\\Processor Frequency"};
        // Differs from the 3800 of the built-in PC, so the result shows which source the rated
        // speed came from.
        m.sensors.cpu.max_mhz = 4100;
        m.sensors.cpu.perf_limit = std::nullopt;
        m.sensors.gpus[0].temp_c = std::nullopt;
        m.sensors.gpus[0].boost_mhz = 0;
    });
    mon::Sensors sensors(mon::Sources::system());
    auto s = sensors.read();
    EXPECT_EQ(s.cpu.max_mhz, 4100u);  // rated speed from the power information
    // The same factor as on the built-in PC, applied to the other rated speed: 4100 x 1.12 = 4592.
    EXPECT_EQ(s.cpu.mhz, 4592u);
    EXPECT_EQ(s.cpu.limit, std::nullopt);
    EXPECT_EQ(s.cpu.temp_c, std::nullopt);
    EXPECT_EQ(s.gpus[0].temp_c, std::nullopt);
    EXPECT_EQ(s.gpus[0].max_clock_mhz, 1980u);  // the base clock in place of a boost clock
}

TEST_F(SimMon, APlaySessionWithAHeatEpisode) {
    auto src = mon::Sources::system();
    // two seconds pass between readings, as when the page asks every two seconds
    auto t = std::make_shared<std::chrono::steady_clock::time_point>();
    // Replaces the clock: each look at the time moves it on by two seconds, and the wait does
    // nothing, so the session takes no real time. The time is behind a shared pointer because the
    // source is copied into Sensors, and all copies must advance the same one.
    src.clock = {[t] { return *t += std::chrono::seconds(2); }, [](std::chrono::steady_clock::duration) {}};
    mon::Sensors sensors(src);
    std::vector<mon::Sample> readings;
    // This `t` is the second of the session and hides the clock pointer of the same name. Each
    // round moves the simulated session on before taking one reading.
    for (double t = 0; t < sim::session_seconds; t += 2) {
        edit([&](sim::Machine& m) {
            m.sensors.moving = true;
            m.sensors.at = t;
        });
        readings.push_back(sensors.read());
    }
    // Turns a second of the session into an index, one reading per two seconds: at(160) is
    // readings[80].
    auto at = [&](double t) { return readings[std::size_t(t / 2)]; };
    EXPECT_LT(at(20).gpus[0].temp_c.value(), 45);
    EXPECT_LT(at(20).gpus[0].load.value(), 10);
    EXPECT_GT(at(120).gpus[0].load.value(), 85);
    EXPECT_GT(at(120).cpu.load, 35);
    EXPECT_TRUE(at(160).gpus[0].throttle_bits & 0x1);
    EXPECT_TRUE(at(160).cpu.throttled);
    EXPECT_FALSE(at(120).cpu.throttled);
    EXPECT_GT(at(160).gpus[0].temp_c.value(), at(120).gpus[0].temp_c.value());
    auto rows = mon::checks(readings);
    // One row is about temperature and one about slowing down. A card that never slowed down gets
    // only the first, as the next test shows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].state, diag::CheckState::look);  // the card passed 84 C under load
    EXPECT_TRUE(rows[0].found.starts_with("NVIDIA GeForce RTX 4070 SUPER reached ")) << rows[0].found;
    // 12 readings two seconds apart are about 24 seconds of heat in a session of 120 readings, or
    // 240 seconds.
    EXPECT_TRUE(rows[1].found.starts_with("NVIDIA GeForce RTX 4070 SUPER slowed down from heat in 12 of 120 readings"))
        << rows[1].found;
}

TEST_F(SimMon, ChecksTakeOneReadingWhenTheHistoryIsEmpty) {
    // The history belongs to the whole process and may hold readings from another test, so it has
    // to be emptied for the count below to mean anything.
    mon::history().clear();
    auto a = call("mon_checks");
    ASSERT_TRUE(a);
    EXPECT_EQ(mon::history().size(), 1u);
    ASSERT_EQ(a->size(), 1u);
    // A single reading at rest gives no verdict, so the row is information and its "fix" asks for
    // a game to be run.
    EXPECT_EQ((*a)[0]["state"], "info");
    EXPECT_EQ((*a)[0]["found"], "NVIDIA GeForce RTX 4070 SUPER is at 38 C at rest. Motherboard sensor up to 40 C: fine");
    EXPECT_EQ((*a)[0]["fix"], "Start a game with this page open for a few minutes to see temperatures under load.");
    call("mon_checks");
    EXPECT_EQ(mon::history().size(), 1u);  // not empty any more: nothing new is read
}

TEST_F(SimMon, BusiestPrograms) {
    auto a = call("mon_procs");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["cores"], 16);
    EXPECT_EQ((*a)["down_kbps"], 0);
    auto& procs = (*a)["procs"];
    // An ASSERT, because the lines below index the first rows and must not run on a shorter list.
    ASSERT_GE(procs.size(), 5u);
    EXPECT_EQ(procs[0]["exe"], "chrome.exe");
    EXPECT_EQ(procs[0]["name"], "Google Chrome");
    // Both chrome.exe processes are shown as one row.
    EXPECT_EQ(procs[0]["count"], 2);
    EXPECT_EQ(procs[0]["mem_mb"], 990);
    EXPECT_NEAR(procs[0]["cpu"].get<double>(), 4.6, 0.21);
    EXPECT_EQ(procs[1]["name"], "Discord");
    EXPECT_EQ(procs[1]["kind"], "Overlay");
    EXPECT_EQ(procs[2]["name"], "Antimalware Service Executable");
    EXPECT_EQ(procs[2]["kind"], "Windows");
    // The idle process has an empty name in mon::processes, so this also shows that it does not
    // become a row.
    for (auto& p : procs) EXPECT_NE(p["exe"], "");
}

TEST_F(SimMon, ProcessRecordsAndDescriptions) {
    auto list = mon::processes();
    ASSERT_EQ(list.size(), 15u);  // the idle process first, then the list
    EXPECT_EQ(list[0].pid, 0u);
    EXPECT_EQ(list[0].name, "");
    EXPECT_EQ(list[10].name, "Discord.exe");
    // 420 MiB in bytes: 420 x 1048576 = 440401920.
    EXPECT_EQ(list[10].working_set, 420ull << 20);
    EXPECT_EQ(mon::file_description(4410), "Discord");
    EXPECT_EQ(mon::file_description(4), std::nullopt);  // no image path
    EXPECT_EQ(mon::file_description(99999), std::nullopt);
    edit([](sim::Machine& m) { m.processes.records_fail = true; });
    // When the records cannot be read the list is completely empty, without even the idle process.
    EXPECT_TRUE(mon::processes().empty());
}

TEST_F(SimMon, DefenderScanVerdicts) {
    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> setup;
        std::string state;
        // Whether the scanner should run at all. A state of "other" must come from a check made
        // before the scan.
        bool scans;
    };
    // The codes and settings that decide the verdict. Passive mode counts only as the number 1: a
    // 0, or the text "1", leaves Defender active and the scan goes ahead.
    const Case cases[] = {
        {"clean", [](sim::Machine&) {}, "clean", true},
        {"threats", [](sim::Machine& m) { m.defender.scan_exit = 2; }, "threats", true},
        {"another code", [](sim::Machine& m) { m.defender.scan_exit = 0x80508023; }, "error", true},
        {"service stopped", [](sim::Machine& m) { m.defender.service = 1; }, "other", false},
        {"service missing", [](sim::Machine& m) { m.defender.service = std::nullopt; }, "other", false},
        {"passive mode",
         [](sim::Machine& m) { sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows Defender", "PassiveMode", os::reg::dword(1)); },
         "other", false},
        {"passive mode off",
         [](sim::Machine& m) { sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows Defender", "PassiveMode", os::reg::dword(0)); },
         "clean", true},
        {"passive mode of another type counts as active",
         [](sim::Machine& m) { sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows Defender", "PassiveMode", os::reg::sz("1")); },
         "clean", true},
        {"no service manager: the scan goes ahead", [](sim::Machine& m) { m.defender.manager_fails = true; }, "clean", true},
    };
    for (auto& c : cases) {
        // Called again for each case to get a fresh machine. Otherwise one case's settings and
        // scan count would carry over into the next.
        SetUp();
        edit(c.setup);
        auto a = call("defender_scan");
        // A scan that stopped or was never started is still a successful answer; the outcome is in
        // "state".
        ASSERT_TRUE(a) << c.what << ": " << a.error();
        EXPECT_EQ((*a)["state"], c.state) << c.what;
        if (c.state == "error") {
            // The exit code is shown as a signed 32-bit number: 0x80508023 is 2152759331, and
            // minus 4294967296 that gives -2142207965.
            EXPECT_EQ((*a)["text"], "The scan stopped with code -2142207965. Open Windows Security and run a quick scan from there.");
        }
        EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.defender.scans; }), c.scans ? 1u : 0u) << c.what;
    }
}

TEST_F(SimMon, DefenderScannerLocation) {
    // the newest platform folder lacks the scanner: the one under Program Files runs, not an older one
    edit([](sim::Machine& m) { m.defender.platform = {"4.18.23110.3-0"}; });
    auto platform = sim::drive_path("ProgramData/Microsoft/Windows Defender/Platform");
    // Creates the newer version folder with nothing in it. 24090 is above 23110, so this is the
    // newest one, while the older folder does have a scanner.
    std::filesystem::create_directories(platform / "4.18.24090.11-0");
    ASSERT_TRUE(call("defender_scan"));
    auto launched = sim::read([](const sim::Machine& m) { return m.shell.launched; });
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(std::filesystem::path(launched[0].exe), sim::drive_path("Program Files/Windows Defender/MpCmdRun.exe"));
    EXPECT_EQ(launched[0].args, (std::vector<std::string>{"-Scan", "-ScanType", "1"}));
    EXPECT_TRUE(launched[0].hidden);

    // Takes away each place a scanner could be found: a new empty drive, no platform versions and
    // none under Program Files.
    TempDir empty;
    edit([&](sim::Machine& m) {
        m.drive = empty.path().string();
        m.defender.platform.clear();
        m.defender.program_files_scanner = false;
    });
    auto a = call("defender_scan");
    // Finding no scanner is a failed command, unlike a stopped service, which is answered with a
    // state.
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "Defender's scanner was not found on this PC. Open Windows Security to scan from there.");
}

TEST_F(SimMon, SecondScanWhileOneRuns) {
    edit([](sim::Machine& m) { m.defender.scan_ms = 600; });
    std::promise<cmd::Answer> first;
    // Does not use `call`, which would block until the scan is over. The callback refers to
    // `first`, so the test has to wait for that answer before it returns.
    cmd::Call c{"defender_scan", json::object(), false, [&](cmd::Answer a) { first.set_value(std::move(a)); }};
    ASSERT_TRUE(cmd::invoke_handler(c));
    // wait until the first has started its scanner
    for (int i = 0; i < 200 && sim::read([](const sim::Machine& m) { return m.shell.launched.empty(); }); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto second = call("defender_scan");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "A scan is already running.");
    auto a = first.get_future().get();
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["state"], "clean");
    // The refused request started nothing, so just the first scan is counted.
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.defender.scans; }), 1u);
}

TEST_F(SimMon, WindowsTools) {
    auto a = call("open_tool", {{"id", "repair"}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_TRUE(a->is_null());
    // Ids are matched with their case, so "Repair" is not "repair".
    auto b = call("open_tool", {{"id", "Repair"}});
    EXPECT_EQ(b.error(), "Unknown tool");
    auto c = call("open_tool", json::object());
    EXPECT_EQ(c.error(), "invalid args `id` for command `open_tool`: command open_tool missing required key id");
    EXPECT_TRUE(call("mon_resmon")->is_null());
    auto opened = sim::read([](const sim::Machine& m) { return m.shell.opened; });
    ASSERT_EQ(opened.size(), 2u);  // the unknown id reached nothing
    EXPECT_EQ(opened[0].target, "C:\\Windows\\System32\\cmd.exe");
    // "runas" asks Windows for administrator rights, which repairing system files needs; the
    // resource monitor below is opened without them.
    EXPECT_EQ(opened[0].verb, "runas");
    // /k keeps the console window open after the commands end, so their result can still be read.
    EXPECT_TRUE(opened[0].params.starts_with("/k title Repair Windows files & \"C:\\Windows\\System32\\Dism.exe\""));
    EXPECT_EQ(opened[1].target, "C:\\Windows\\System32\\resmon.exe");
    EXPECT_EQ(opened[1].verb, "open");
}

}  // namespace
