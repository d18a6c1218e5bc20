// Recording end to end on the simulated PC: the elevated start of the stand-in PresentMon (logged, and
// declined when the user says no), its capture read, the run stored with the boosts and busy programs,
// and every way a recording can fail, with nothing stored and the recording flag cleared.
#include <gtest/gtest.h>

#include <future>

#include "app/src/bench/commands.h"
#include "app/src/bench/record.h"
#include "app/src/bench/runs.h"
#include "app/src/boost/journal.h"
#include "app/src/cmd/dispatch.h"
#include "platform/os/env.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

struct Recording : ::testing::Test {
    TempDir dir;
    // Declared after dir because its initializer reads dir.path(), and members are built in the
    // order they are declared.
    ScopedEnv data{"KORVELIN_DATA", dir.path().string()};

    void SetUp() override {
        // file-backed, so that the stand-in recorder (a child process) sees the same PC
        sim::attach(dir / "sim-machine.json");
        sim::write([](sim::Machine& m) {
            sim::Proc game{31000, 3104, "cs2.exe", "C:\\Games\\cs2.exe"};
            game.cpu = 60;
            // 3 GiB against the 200 MiB of OBS below: the game is by far the larger of the two,
            // yet the stored list of busy programs must leave it out.
            game.working_set = 3ull << 30;
            m.processes.list.push_back(game);
            sim::Proc obs{31100, 3104, "obs64.exe", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"};
            obs.description = "OBS Studio";
            obs.working_set = 200ull << 20;
            m.processes.list.push_back(obs);
            m.recorder = {};
        });
        // The values are the folder that holds PresentMon.exe, the accepted SHA-256 digests and a
        // time limit. The tests further down replace one of them at a time.
        bench::set_recorder(bench::RecorderSetup{os::exe_dir(), {}, std::nullopt});
        boost::Store s;
        // Added as power, then gamemode, but a run lists them the other way round, in alphabetical
        // order.
        s.boosts["power"] = {};
        s.boosts["gamemode"] = {};
        ASSERT_TRUE(boost::save(s));
    }
    // The recorder setup and the simulated PC belong to the process, not to this object, so
    // without this the next test would inherit them.
    void TearDown() override {
        bench::set_recorder(std::nullopt);
        sim::reset();
    }

    // Replaces the whole settings value, so a field the caller does not name goes back to its
    // default instead of keeping what an earlier call set.
    void recorder(const standin::Settings& s) {
        sim::write([&](sim::Machine& m) { m.recorder = s; });
    }
    std::vector<sim::Launched> launched() {
        return sim::read([](const sim::Machine& m) { return m.shell.launched; });
    }
    // Counts attempts, not successes: a start the user declines is in the launch log too, as the
    // "declined" case expects.
    std::size_t recorder_starts() {
        auto l = launched();
        return std::size_t(std::count_if(l.begin(), l.end(), [](auto& x) { return x.exe.ends_with("PresentMon.exe"); }));
    }
    // Puts the game back if a recording ended with it closed. It does nothing while cs2.exe is
    // still listed, so there are no duplicates.
    void game_runs() {
        sim::write([](sim::Machine& m) {
            if (std::none_of(m.processes.list.begin(), m.processes.list.end(), [](auto& p) { return p.exe == "cs2.exe"; }))
                m.processes.list.push_back({31000, 3104, "cs2.exe", ""});
        });
    }
    // Passing an error code makes a missing bench folder read as empty instead of throwing, which
    // matters for recordings refused before that folder exists.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir / "bench", ec)) out.push_back(e.path().filename().string());
        return out;
    }
    // a capture file for the stand-in to copy unchanged
    std::string capture_file(const std::string& name, const std::string& bytes) {
        // Written beside the bench folder, not into it, so leftovers() does not count it.
        testing_support::write(dir / name, bytes);
        return (dir / name).string();
    }
};

TEST_F(Recording, SixtySecondsAt240FramesPerSecond) {
    // The odd capitals are deliberate: the run must carry the known spelling, cs2.exe.
    auto r = bench::record("CS2.exe", 60, "before");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->game, "cs2");
    EXPECT_EQ(r->name, "Counter-Strike 2");
    EXPECT_EQ(r->exe, "cs2.exe");
    EXPECT_EQ(r->label, "before");
    EXPECT_EQ(r->secs, 60u);
    // The id is in milliseconds and started in seconds, so an id of 1735718400123 goes with
    // 1735718400.
    EXPECT_EQ(r->started, r->id / 1000);
    // 60 s at 240 frames per second is 14400. The margin is there because the frame times vary a
    // little.
    EXPECT_NEAR(double(r->stats.frames), 14400, 20);
    EXPECT_NEAR(r->stats.avg_fps, 240, 1);
    EXPECT_NEAR(r->stats.secs, 60, 0.01);
    EXPECT_EQ(r->stats.stutters, 0u);
    EXPECT_EQ(r->boosts, (std::vector<std::string>{"gamemode", "power"}));
    // the busy programs that could have been closed, in the table's order; never the game itself
    EXPECT_EQ(r->heavy, (std::vector<std::string>{"Google Chrome", "OBS Studio"}));

    // stored, and the capture file gone
    EXPECT_EQ(bench::load(), std::vector<bench::Run>{*r});
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(bench::recording());

    // started elevated and hidden, with PresentMon's command line and a fresh capture name
    auto l = launched();
    // Stops the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(fs::path(l.back().exe).filename(), "PresentMon.exe");
    EXPECT_EQ(l.back().verb, "runas");
    EXPECT_TRUE(l.back().hidden);
    // Also guards the indexes below: 1 is the program, 3 the capture file and 7 the seconds, each
    // following its option.
    ASSERT_EQ(l.back().args.size(), 13u);
    EXPECT_EQ(l.back().args[1], "cs2.exe");
    auto capture = fs::path(l.back().args[3]);
    EXPECT_EQ(capture.parent_path(), dir / "bench");
    EXPECT_TRUE(capture.filename().string().starts_with("capture-" + std::to_string(r->id) + "-"));
    EXPECT_EQ(l.back().args[7], "60");
}

TEST_F(Recording, TheCommandAnswersTheRun) {
    recorder({.model = "stutter", .fps = 144});
    // The answer comes through a callback, possibly on another thread, so a promise hands it back
    // to the test.
    std::promise<cmd::Answer> done;
    cmd::Call call{"bench_start", {{"exe", "cs2.exe"}, {"secs", 30}, {"label", ""}}, false,
                   [&](cmd::Answer a) { done.set_value(std::move(a)); }};
    // Asserted before the wait, because get() would block for good if nothing ever answered.
    ASSERT_TRUE(cmd::invoke_handler(call));
    auto a = done.get_future().get();
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ((*a)["name"], "Counter-Strike 2");
    // About 4330 ordinary frames hold 44 stutters, each costing 2.2 frame times more, so the
    // average drops to 144 * 4330 / 4426.8, about 140.9.
    EXPECT_NEAR((*a)["stats"]["avg_fps"].get<double>(), 144 * 4330.0 / (4330.0 + 44 * 2.2), 1.5);
    EXPECT_GT((*a)["stats"]["stutters"].get<int>(), 40);
    // and the list shows it first
    std::promise<cmd::Answer> listed;
    cmd::Call runs{"bench_runs", cmd::json::object(), false, [&](cmd::Answer x) { listed.set_value(std::move(x)); }};
    ASSERT_TRUE(cmd::invoke_handler(runs));
    auto list = listed.get_future().get();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0], *a);
}

TEST_F(Recording, FailuresStoreNothing) {
    // One way to fail: arrange prepares the simulated PC just before the recording, and starts
    // tells a refusal made up front from a failure after the launch was tried.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string exe;
        std::uint32_t secs;
        std::string label;
        std::string want;
        bool starts;  // the recorder was started
    };
    // Copies the settings into the returned function, since it runs later in the loop, when the
    // parameter is long gone.
    auto setting = [this](standin::Settings s) { return [this, s] { recorder(s); }; };
    // Given when the capture is missing or is not valid text. A capture that can be read but holds
    // too little gets the next sentence instead.
    const std::string no_frames = "No frames were recorded. Keep Counter-Strike 2 open and on screen while it records.";
    const std::string too_few = "Too few frames were recorded. Keep Counter-Strike 2 on screen and playing while it records.";
    const std::string head = "Application,ProcessID,SwapChainAddress,FrameTime\r\n";
    std::string absurd = head;
    // Five rows for each of eight values. 5000.01 is just over the 5000 ms that bench.json accepts
    // as a frame time. The file has the right columns, so the answer is too few frames, not an
    // unreadable recording.
    for (const char* v : {"-4", "0", "nan", "1e30", "inf", "5000.01", "NA", ""})
        for (int i = 0; i < 5; ++i) absurd += std::string("cs2.exe,31000,0x1,") + v + "\r\n";
    // 9 and 121 seconds lie just outside the range of 10 to 120. "my game.exe" passes the name
    // check and fails later, because no such process runs.
    const Case cases[] = {
        {"a label of the wrong case", [] {}, "cs2.exe", 60, "After", "Unknown label.", false},
        {"too short", [] {}, "cs2.exe", 9, "", "Pick between 10 and 120 seconds.", false},
        {"too long", [] {}, "cs2.exe", 121, "", "Pick between 10 and 120 seconds.", false},
        {"an odd name", [] {}, "game!.exe", 60, "", "That program name does not look right.", false},
        {"not running", [] {}, "my game.exe", 60, "", "my game is not running. Start the game first, then press Record.",
         false},
        {"declined", [] { sim::write([](sim::Machine& m) { m.shell.decline_elevation = true; }); }, "cs2.exe", 60, "",
         "Nothing was recorded, because Windows did not get permission.", true},
        {"no frames", setting({.model = "empty"}), "cs2.exe", 60, "", too_few, true},
        {"absurd values only", setting({.model = "replay", .replay = capture_file("absurd.csv", absurd)}), "cs2.exe",
         60, "", too_few, true},
        {"no frame-time column",
         setting({.model = "replay", .replay = capture_file("nocol.csv", "Application,ProcessID,CPUBusy\r\ncs2.exe,1,2\r\n")}),
         "cs2.exe", 60, "", "This recording could not be read.", true},
        {"not text", setting({.model = "replay", .replay = capture_file("bin.csv", head + "cs2\xFF.exe,1,0x1,5\r\n")}),
         "cs2.exe", 60, "", no_frames, true},
        {"no capture written", setting({.model = "replay", .replay = (dir / "nothing-here.csv").string()}), "cs2.exe",
         60, "", no_frames, true},
        {"the game closes half-way", setting({.model = "closed"}), "cs2.exe", 60, "",
         "Counter-Strike 2 closed during the recording, so nothing was kept. Keep it open until the recording ends.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one simulated PC, so a setting left by the case before would decide the
        // outcome of this one.
        sim::write([](sim::Machine& m) {
            m.recorder = {};
            m.shell.decline_elevation = false;
        });
        game_runs();
        c.arrange();
        // The launch log grows over the whole loop, so only the difference tells whether this case
        // started the recorder.
        auto before = recorder_starts();
        auto r = bench::record(c.exe, c.secs, c.label);
        // Has to stop the test, because error() may not be read from a result that holds a run.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.want);
        EXPECT_EQ(recorder_starts(), before + (c.starts ? 1 : 0));
        EXPECT_FALSE(bench::recording());
        EXPECT_TRUE(bench::load().empty());
        EXPECT_TRUE(leftovers().empty());
    }
    // the recorder's own exit code is not looked at
    game_runs();
    recorder({.exit_code = 7});
    EXPECT_TRUE(bench::record("cs2.exe", 10, ""));
}

TEST_F(Recording, TheRecorderFileIsChecked) {
    // missing
    TempDir empty;
    bench::set_recorder(bench::RecorderSetup{empty.path(), {}, std::nullopt});
    auto before = launched().size();
    EXPECT_EQ(bench::record("cs2.exe", 60, ""),
              std::unexpected(std::string("PresentMon is missing next to Korvelin. Reinstall Korvelin to put it back.")));
    // a folder of that name
    fs::create_directory(empty / "PresentMon.exe");
    // Finding something of that name is not enough: a folder counts as missing.
    EXPECT_EQ(bench::record("cs2.exe", 60, ""),
              std::unexpected(std::string("PresentMon is missing next to Korvelin. Reinstall Korvelin to put it back.")));
    // a file that is not a copy this program may start
    bench::set_recorder(bench::RecorderSetup{os::exe_dir(), {std::string(64, '0')}, std::nullopt});
    EXPECT_EQ(bench::record("cs2.exe", 60, ""), std::unexpected(std::string(bench::text_not_ours)));
    // The log has not grown, so all three refusals came before any launch.
    EXPECT_EQ(launched().size(), before);
    EXPECT_FALSE(bench::recording());
}

TEST_F(Recording, HangsAreStoppedOrReportedAsNotStopped) {
    bench::set_recorder(bench::RecorderSetup{os::exe_dir(), {}, std::chrono::milliseconds(300)});
    recorder({.hang = true});
    EXPECT_EQ(bench::record("cs2.exe", 60, ""), std::unexpected(std::string("The recording took too long and was stopped.")));
    // Now the hung recorder cannot be ended either. The user gets a different sentence, and the
    // recording flag must still be cleared.
    sim::write([](sim::Machine& m) { m.shell.end_refused = true; });
    EXPECT_EQ(bench::record("cs2.exe", 60, ""), std::unexpected(std::string(bench::text_not_stopped)));
    EXPECT_FALSE(bench::recording());
    EXPECT_TRUE(bench::load().empty());
}

TEST_F(Recording, OneAtATime) {
    // Long enough for the first recording to be still hanging when the second one is tried.
    bench::set_recorder(bench::RecorderSetup{os::exe_dir(), {}, std::chrono::milliseconds(3000)});
    recorder({.hang = true});
    auto first = std::async(std::launch::async, [] { return bench::record("cs2.exe", 60, ""); });
    while (!bench::recording()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reached after the loop above has seen the flag set. Without that wait this call could come
    // first and be the one that records.
    EXPECT_EQ(bench::record("cs2.exe", 60, ""), std::unexpected(std::string("A recording is already running.")));
    EXPECT_TRUE(bench::recording());  // the first one's flag stays
    // The first recording hangs until its limit, so it ends in an error too. get() also waits for
    // its thread before the flag is read again.
    EXPECT_FALSE(first.get());
    EXPECT_FALSE(bench::recording());
}

TEST_F(Recording, OnlyANormalFolderIsWrittenInto) {
    TempDir elsewhere;
    // The link leads to a real directory, so a check that follows links would accept it. The link
    // itself has to be noticed.
    fs::create_directory_symlink(elsewhere.path(), dir / "bench");
    auto before = launched().size();
    EXPECT_EQ(bench::record("cs2.exe", 60, ""),
              std::unexpected(std::string("Korvelin's benchmark folder is not a normal folder, so nothing was recorded.")));
    EXPECT_EQ(launched().size(), before);
}

TEST_F(Recording, TheLastThirtyAreKept) {
    // Fills the list to its limit with ids 1 to 30. The recording below is the 31st, so id 1 drops
    // out and 2 becomes the oldest.
    for (std::uint64_t i = 1; i <= 30; ++i) ASSERT_TRUE(bench::keep(bench::Run{.id = i, .name = "old"}));
    recorder({.fps = 60});
    auto r = bench::record("cs2.exe", 10, "after");
    ASSERT_TRUE(r);
    auto runs = bench::load();
    ASSERT_EQ(runs.size(), 30u);
    EXPECT_EQ(runs.front().id, 2u);
    EXPECT_EQ(runs.back(), *r);
}

}  // namespace
