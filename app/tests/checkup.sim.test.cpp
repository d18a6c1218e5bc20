// The checkup on the simulated PC: the golden report of the built-in gaming PC, and each failed
// reading leaving out exactly the part, row or link that needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

#include "app/src/cmd/dispatch.h"
#include "app/src/diag/checkup.h"
#include "app/src/main/modes.h"
#include "lib/config/store.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace {

using testing_support::ScopedEnv;

// APPDATA and SystemDrive are replaced for the length of each test, so the Startup folder and
// drive of the machine running the tests stay out of the report. The simulated date is pinned so
// that nothing worked out from today's date can change the golden text.
struct Checkup : ::testing::Test {
    ScopedEnv appdata{"APPDATA", std::nullopt};
    ScopedEnv drive{"SystemDrive", std::nullopt};
    void SetUp() override {
        sim::reset();
        sim::write([](sim::Machine& m) { m.clock.today = sim::SimDate{2026, 12, 19}; });
    }
    void TearDown() override { sim::reset(); }
};

std::vector<std::string> ids(const diag::Report& r) {
    std::vector<std::string> out;
    for (auto& c : r.checks) out.emplace_back(c.id);
    return out;
}

std::vector<std::string> part_names(const diag::Report& r) {
    std::vector<std::string> out;
    for (auto& p : r.parts) out.emplace_back(p.name);
    return out;
}

// Returns null for a row that was left out. The pointer leads into r.checks, so the report has to
// outlive it.
const diag::Check* row(const diag::Report& r, std::string_view id) {
    auto it = std::find_if(r.checks.begin(), r.checks.end(), [&](const diag::Check& c) { return c.id == id; });
    return it == r.checks.end() ? nullptr : &*it;
}

TEST_F(Checkup, GoldenReportOfTheDefaultPc) {
    // The text is compared with the fixture as a whole, so a change to wording, order or
    // formatting needs a matching change in the JSON file.
    auto text = shell::modes::report();
    EXPECT_FALSE(shell::modes::missing("--report"));
    EXPECT_EQ(text, testing_support::fixture("app/tests/data/checkup_default_pc.json"));
    // a believable mix of verdicts
    auto r = diag::checkup();
    int ok = 0, look = 0, info = 0;
    // The nested choice yields one of the three counters itself, and the ++ outside the brackets
    // raises it. A state other than ok and look counts as info.
    for (auto& c : r.checks) (c.state == diag::CheckState::ok ? ok : c.state == diag::CheckState::look ? look : info)++;
    EXPECT_GE(ok, 5);
    EXPECT_GE(look, 2);
    EXPECT_GE(info, 2);
}

TEST_F(Checkup, DiagnoseAnswersTheReportCompact) {
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call call{"diagnose", cmd::json::object(), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    ASSERT_TRUE(cmd::invoke_handler(call));
    auto a = f.get();
    ASSERT_TRUE(a);
    // A second checkup gives the expected value, which works because nothing edits the simulated
    // PC between the two runs.
    EXPECT_EQ(store::compact(*a), store::compact(diag::to_json(diag::checkup())));
    auto kind = std::find_if(cmd::table().begin(), cmd::table().end(), [](auto& c) { return c.name == "diagnose"; });
    EXPECT_EQ(kind->kind, cmd::Kind::worker);
}

TEST_F(Checkup, AllFifteenRowsInTheirOrder) {
    // Build 19045 makes this PC Windows 10, and DisplayVersion supplies the 22H2 of the Windows
    // part. Switching Game Mode off turns the game row to look.
    sim::write([](sim::Machine& m) {
        sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", os::reg::sz("19045"));
        sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "DisplayVersion", os::reg::sz("22H2"));
        sim::put(m, "HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", os::reg::dword(0));
    });
    auto r = diag::checkup();
    EXPECT_EQ(ids(r), (std::vector<std::string>{"hz", "ram", "load", "start", "gpu", "rec", "accel", "gear", "bios",
                                                "space", "drive", "power", "game", "up", "win"}));
    EXPECT_EQ(r.parts[5].value, "Windows 10 22H2");
    EXPECT_EQ(row(r, "game")->state, diag::CheckState::look);
}

TEST_F(Checkup, FailedReadingsLeaveOutWhatNeedsThem) {
    // The untouched PC's report is the yardstick. Each case takes its listed names out of it and
    // expects the remainder in the same order, so a failed reading may remove neither more nor
    // less.
    auto base = diag::checkup();
    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> edit;
        std::vector<std::string> gone_rows, gone_parts, gone_links;
    };
    // The map's keys are in lower case, so the prefix is lowered before comparing. starts_with
    // also takes the subkeys, which matters for the adapters and processors, whose values sit one
    // level down.
    auto erase_key = [](sim::Machine& m, std::string prefix) {
        prefix = os::ascii_lower(prefix);
        std::erase_if(m.registry, [&](auto& kv) { return kv.first.starts_with(prefix); });
    };
    const Case cases[] = {
        {"process list refused", [](sim::Machine& m) { m.processes.snapshot_fails = true; }, {"rec"}, {}, {}},
        {"firmware table unreadable", [](sim::Machine& m) { m.firmware.fails = true; }, {"ram"}, {}, {}},
        {"no monitor rate", [](sim::Machine& m) { m.display.devices.clear(); }, {"hz"}, {"Screens"}, {}},
        {"memory status fails", [](sim::Machine& m) { m.memory.status_fails = true; }, {"load"}, {}, {}},
        {"no display adapter",
         [&](sim::Machine& m) { erase_key(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class"); }, {"gpu"},
         {"Graphics"}, {"gpu"}},
        {"BIOS key missing", [&](sim::Machine& m) { erase_key(m, "HKLM\\HARDWARE\\DESCRIPTION\\System\\BIOS"); },
         {"bios"}, {"Motherboard", "BIOS"}, {"bios"}},
        {"processor key missing",
         [&](sim::Machine& m) { erase_key(m, "HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor"); }, {},
         {"Processor"}, {}},
        {"build number not a number",
         [](sim::Machine& m) {
             sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", os::reg::sz("x"));
         },
         {"game"}, {"Windows"}, {}},
        {"device lists fail", [](sim::Machine& m) { m.devices.fails = true; }, {"gear"}, {}, {"gear"}},
        {"no fixed drive", [](sim::Machine& m) { m.drives.list.clear(); }, {"space", "drive"}, {}, {}},
        {"power scheme unreadable", [](sim::Machine& m) { m.schemes.active.clear(); }, {"power"}, {}, {}},
    };
    for (auto& c : cases) {
        sim::reset();
        // reset() brings back the built-in clock, so the date has to be pinned again; otherwise
        // the report could differ from base for a reason the case does not list.
        sim::write([&](sim::Machine& m) {
            m.clock.today = sim::SimDate{2026, 12, 19};
            c.edit(m);
        });
        auto r = diag::checkup();
        auto want_rows = ids(base);
        std::erase_if(want_rows, [&](auto& id) { return std::count(c.gone_rows.begin(), c.gone_rows.end(), id); });
        EXPECT_EQ(ids(r), want_rows) << c.what;
        auto want_parts = part_names(base);
        std::erase_if(want_parts, [&](auto& n) { return std::count(c.gone_parts.begin(), c.gone_parts.end(), n); });
        EXPECT_EQ(part_names(r), want_parts) << c.what;
        // Checked both ways: a listed link must be gone, and the other links of the base report
        // must still be there.
        for (auto& [k, v] : base.links) {
            bool gone = std::count(c.gone_links.begin(), c.gone_links.end(), k);
            EXPECT_EQ(r.links.count(k) == 0, gone) << c.what << " " << k;
        }
    }
}

TEST_F(Checkup, FallbacksOfTheParts) {
    sim::write([](sim::Machine& m) {
        m.firmware.fails = true;
        auto bios = os::ascii_lower("HKLM\\HARDWARE\\DESCRIPTION\\System\\BIOS");
        // Erases this one key and not its subkeys, unlike erase_key in the test above. The report
        // still comes, with an empty board name.
        m.registry.erase(bios);
    });
    auto r = diag::checkup();
    EXPECT_EQ(r.board, "");
    auto mem = std::find_if(r.parts.begin(), r.parts.end(), [](auto& p) { return p.name == "Memory"; });
    ASSERT_NE(mem, r.parts.end());
    EXPECT_EQ(mem->value, "32 GB");  // from the physical total, rounded up, no kind word
}

TEST_F(Checkup, DisplayModesAtTheCurrentResolution) {
    sim::write([](sim::Machine& m) {
        m.display.devices[0].current = {1920, 1080, 120, 32};
        // Two modes share the current 1920 by 1080, at 60 and 144 Hz, and the higher one becomes
        // the screen's best rate beside the current 120.
        m.display.devices[0].modes = {{2560, 1440, 240, 32}, {1920, 1080, 60, 32}, {1920, 1080, 144, 8}};
        m.display.devices[1].current = {1920, 1080, 1, 32};  // the default-rate value: left out
    });
    auto s = diag::monitors();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (diag::ScreenRate{"Main screen", 120, 144, true}));  // depth not compared, 240 Hz not at 1080p
    EXPECT_EQ(diag::display_modes("\\\\.\\DISPLAY9"), std::nullopt);
}

TEST_F(Checkup, StartupFromRunKeysAndTheStartupFolder) {
    testing_support::TempDir dir;
    auto folder = dir.path() / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
    testing_support::write(folder / "Discord.lnk", "");
    testing_support::write(folder / "desktop.INI", "");
    testing_support::write(folder / "Spotify.lnk", "");
    testing_support::write(folder / "Tool.lnk.lnk", "");
    std::filesystem::create_directories(folder / "Sub");
    // The Startup folder is a real one on disk, reached through APPDATA, while the Run keys are
    // simulated. This local hides the fixture's member of the same name and is destroyed before
    // it, so the two overrides end in reverse order.
    ScopedEnv appdata("APPDATA", dir.path().string());
    sim::write([](sim::Machine& m) {
        const char* run = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        sim::put(m, run, std::string(1100, 'L'), os::reg::sz("x"));  // too long for Windows' name buffer
        sim::put(m, run, "", os::reg::sz("default value"));
        sim::put(m, run, "After", os::reg::sz("x"));
        // The built-in PC already has Steam in the user's Run key, so this entry in the 32-bit
        // machine key tests that one name is counted once.
        sim::put(m, "HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Steam", os::reg::sz("x"));
        sim::put(m, "HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Old32", os::reg::sz("x"));
        // Windows keeps the switch for entries of the WOW6432Node Run key under Run32, and the one
        // for Startup folder files under StartupFolder, named by the full file name with its
        // extension. A first byte of 3 means switched off.
        sim::put(m, "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32", "Old32",
                 os::reg::binary({3, 0, 0, 0}));
        sim::put(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder",
                 "Spotify.lnk", os::reg::binary({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    });
    auto r = diag::checkup();
    auto* start = row(r, "start");
    ASSERT_TRUE(start);
    // Spotify is switched off in both places, SecurityHealth never counts, Steam and Discord only once;
    // the default PC brings seven more
    EXPECT_EQ(start->found, "10 start with Windows. The heavier ones: Discord, Steam, OneDrive");
    EXPECT_EQ(start->state, diag::CheckState::look);  // more than six
}

TEST_F(Checkup, RecorderRowFromTheProcessListAndGameBar) {
    sim::write([](sim::Machine& m) {
        // OBS64.EXE and obs.exe are one program to the report, matched without regard to case.
        // With Game Bar that makes 2 recorders and not 3; Overwolf is named apart and not counted.
        m.processes.list.push_back({9100, 3104, "OBS64.EXE", ""});
        m.processes.list.push_back({9200, 3104, "obs.exe", ""});
        m.processes.list.push_back({9300, 3104, "Overwolf.exe", ""});
        sim::put(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled",
                 os::reg::dword(1));
        sim::put(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled",
                 os::reg::dword(1));
    });
    auto r = diag::checkup();
    auto* rec = row(r, "rec");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->found,
              "2 can record at the same time: OBS Studio, Xbox Game Bar background recording. Also open: Overwolf "
              "(usually idle unless its clipping is switched on).");
    EXPECT_EQ(rec->open, "captures");
}

TEST_F(Checkup, WindowsDriveFromSystemDrive) {
    // The letter is given in lower case to show that the report still writes D:. This override
    // replaces the fixture's for this test and makes another disk the Windows drive.
    ScopedEnv d("SystemDrive", "d:");
    auto r = diag::checkup();
    EXPECT_EQ(row(r, "drive")->found, "Windows is on a spinning hard drive");
    EXPECT_NE(row(r, "space")->found.find("D: 374 GB free of 1.8 TB (20%), hard drive, Windows"), std::string::npos);
}

}  // namespace
