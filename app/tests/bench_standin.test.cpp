// The stand-in recorder's frame-time models, read back through the capture reader and the statistics:
// what each model is for must show in the numbers.
#include <gtest/gtest.h>

#include "app/src/bench/capture.h"
#include "app/src/bench/stats.h"
#include "platform/standin/presentmon_model.h"

namespace {

// Runs a model through the whole chain: frame times, capture text, reader, statistics. It uses
// EXPECT because ASSERT cannot be used in a function that returns a value.
bench::Stats recorded(const standin::Settings& s, double secs) {
    auto text = standin::capture("cs2.exe", 4242, standin::frames(s, secs));
    auto frames = bench::read_capture(text);
    EXPECT_TRUE(frames);
    auto st = bench::stats(*frames);
    EXPECT_TRUE(st);
    return st.value_or(bench::Stats{});
}

TEST(BenchStandin, Models) {
    standin::Settings s;
    auto steady = recorded(s, 60);
    EXPECT_NEAR(steady.avg_fps, 240, 1);
    EXPECT_NEAR(steady.secs, 60, 0.01);
    EXPECT_NEAR(double(steady.frames), 14400, 20);
    EXPECT_EQ(steady.stutters, 0u);
    EXPECT_GT(steady.low01, 225);

    s.model = "stutter";
    auto stutter = recorded(s, 60);
    // Every 97th frame or so is a long one, hence the division.
    EXPECT_NEAR(double(stutter.stutters), double(stutter.frames) / 97, 1);
    EXPECT_LT(stutter.low1, 100);

    s.model = "hitch";
    auto hitch = recorded(s, 60);
    EXPECT_EQ(hitch.stutters, 1u);
    // the 0.1% low of about 14,400 frames averages 15: the hitch and the 14 slowest ordinary ones
    EXPECT_NEAR(hitch.low01, 1000.0 / ((250.0 + 14 * 4.25) / 15), 2);

    s.model = "closed";
    // A quarter of the 60 s asked for, so the capture ends at 15 s.
    s.closed_at = 0.25;
    EXPECT_NEAR(recorded(s, 60).secs, 15, 0.01);

    s.model = "empty";
    // An empty capture is still readable and gives an empty list, not an error. It bypasses
    // recorded(), which expects statistics to exist.
    EXPECT_EQ(bench::read_capture(standin::capture("cs2.exe", 1, standin::frames(s, 60))), std::vector<double>{});
}

TEST(BenchStandin, CommandLine) {
    std::vector<std::string> a{"--process_name", "cs2.exe", "--output_file", "C:\\x\\capture-1.csv", "--delay", "5",
                               "--timed", "60", "--terminate_after_timed", "--no_console_stats", "--session_name",
                               "KorvelinBench", "--stop_existing_session"};
    auto p = standin::parse_args(a);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->process, "cs2.exe");
    EXPECT_EQ(p->output, "C:\\x\\capture-1.csv");
    EXPECT_EQ(p->delay, 5u);
    EXPECT_EQ(p->timed, 60u);
    EXPECT_TRUE(p->terminate_after_timed && p->no_console_stats && p->stop_existing_session);
    EXPECT_EQ(p->session, "KorvelinBench");
    // In turn: no output file, seconds that are not a number, an unknown option, and an option
    // without its value.
    for (auto bad : {std::vector<std::string>{"--timed", "60", "--process_name", "a.exe"},
                     std::vector<std::string>{"--process_name", "a.exe", "--output_file", "o", "--timed", "x"},
                     std::vector<std::string>{"--process_name", "a.exe", "--output_file", "o", "--timed", "6", "--v2"},
                     std::vector<std::string>{"--process_name"}})
        EXPECT_FALSE(standin::parse_args(bad));
}

}  // namespace
