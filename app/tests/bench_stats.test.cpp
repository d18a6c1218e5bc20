// Frame statistics against values worked out by hand for small frame lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/src/bench/stats.h"

namespace {

std::vector<double> frames(std::initializer_list<std::pair<int, double>> runs) {
    std::vector<double> out;
    for (auto [count, ms] : runs) out.insert(out.end(), std::size_t(count), ms);
    return out;
}

struct Case {
    const char* what;
    std::vector<double> in;
    bench::Stats want;
};

TEST(BenchStats, HandWorkedTable) {
    // 101 frames: 99 of 10 ms, one of 40 ms in the middle, one of 20 ms at the end.
    auto hundred_one = frames({{50, 10.0}, {1, 40.0}, {49, 10.0}, {1, 20.0}});
    // 1, 2, ..., 2000 ms
    std::vector<double> ramp;
    for (int i = 1; i <= 2000; ++i) ramp.push_back(i);

    const Case cases[] = {
        {"ten equal frames", frames({{10, 10.0}}), {10, 0.1, 100, 100, 100, 10, 10, 0}},
        {"one slow frame in a hundred: its own 1% low; p99 is sorted[98]",
         frames({{99, 10.0}, {1, 30.0}}),
         {100, 1.02, 100000.0 / 1020.0, 1000.0 / 30.0, 1000.0 / 30.0, 10.2, 10, 1}},
        // The lows are 1000 over the mean time of the slowest ceil(n/100) and ceil(n/1000) frames. Here
        // that is 1000 / ((40 + 20) / 2) = 33.3; the mean of those frames' rates would give 37.5, the rate
        // of the 99th-percentile frame 50, and the slowest frames filling 1% of the time (40 ms) 25.
        {"101 frames: the 1% low takes the two slowest, the 0.1% low the slowest", hundred_one,
         {101, 1.05, 101000.0 / 1050.0, 1000.0 / 30.0, 1000.0 / 40.0, 1050.0 / 101.0, 20, 1}},
        // median = sorted[5] = 12 (the upper middle), so 28 ms is not above 2.5 x 12 = 30; the lower
        // middle (10) or the mean of the two (11) would make it a stutter
        {"even count: the upper middle value is the median", frames({{5, 10.0}, {4, 12.0}, {1, 28.0}}),
         {10, 0.126, 10000.0 / 126.0, 1000.0 / 28.0, 1000.0 / 28.0, 12.6, 28, 0}},
        {"a frame of exactly 2.5 x median is no stutter", frames({{9, 10.0}, {1, 25.0}}),
         {10, 0.115, 10000.0 / 115.0, 40, 40, 11.5, 25, 0}},
        {"just above 2.5 x median is one", frames({{9, 10.0}, {1, 25.5}}),
         {10, 0.1155, 10000.0 / 115.5, 1000.0 / 25.5, 1000.0 / 25.5, 11.55, 25.5, 1}},
        // p99 = sorted[1979] = 1980; 1% low: mean of 1981..2000 = 1990.5; 0.1%: of 1999 and 2000 = 1999.5;
        // median sorted[1000] = 1001, so nothing is above 2502.5
        {"2000 frames: p99 index 1979, 20 and 2 slowest", ramp,
         {2000, 2001.0, 2000000.0 / 2001000.0, 1000.0 / 1990.5, 1000.0 / 1999.5, 1000.5, 1980, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = bench::stats(c.in);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->frames, c.want.frames);
        EXPECT_DOUBLE_EQ(s->secs, c.want.secs);
        EXPECT_DOUBLE_EQ(s->avg_fps, c.want.avg_fps);
        EXPECT_DOUBLE_EQ(s->low1, c.want.low1);
        EXPECT_DOUBLE_EQ(s->low01, c.want.low01);
        EXPECT_DOUBLE_EQ(s->avg_ms, c.want.avg_ms);
        EXPECT_DOUBLE_EQ(s->p99_ms, c.want.p99_ms);
        EXPECT_EQ(s->stutters, c.want.stutters);
    }
}

TEST(BenchStats, NineFramesGiveNothing) {
    EXPECT_FALSE(bench::stats(frames({{9, 10.0}})));
    EXPECT_FALSE(bench::stats({}));
}

TEST(BenchStats, ShareCountsAtTheirEdges) {
    // 1000 frames: p99 is sorted[989]; the 1% low averages 10 frames, the 0.1% low one; at 1001 frames
    // the 0.1% low takes two
    for (int n : {1000, 1001}) {
        std::vector<double> t;
        for (int i = 1; i <= n; ++i) t.push_back(i);
        auto s = bench::stats(t);
        ASSERT_TRUE(s);
        SCOPED_TRACE(n);
        EXPECT_EQ(s->p99_ms, n == 1000 ? 990 : 991);  // ceil(990.99) = 991 -> sorted[990]
        double slow10 = 0;
        for (int i = n - 9; i <= n; ++i) slow10 += i;
        if (n == 1000) {
            EXPECT_DOUBLE_EQ(s->low1, 1000.0 / (slow10 / 10));
        }
        EXPECT_DOUBLE_EQ(s->low01, n == 1000 ? 1.0 : 1000.0 / 1000.5);
    }
}

// The drawn shapes: the trace keeps each stretch's longest frame (a lone hitch survives the thinning),
// the curve is the nearest-rank frame time at every whole percent.
TEST(BenchStats, TraceAndCurve) {
    EXPECT_TRUE(bench::trace({}).empty());
    EXPECT_TRUE(bench::curve({}).empty());

    // fewer frames than steps: every frame as it came, rounded to 0.01 ms
    EXPECT_EQ(bench::trace(std::vector<double>{6.944, 7.006, 35.5}), (std::vector<double>{6.94, 7.01, 35.5}));

    // 6000 frames of 10 ms with one 80 ms hitch: 600 steps of 10 frames, the hitch's step reads 80
    auto long_run = frames({{4321, 10.0}, {1, 80.0}, {1678, 10.0}});
    auto t = bench::trace(long_run);
    ASSERT_EQ(t.size(), bench::trace_points);
    EXPECT_EQ(t[432], 80.0);
    EXPECT_EQ(std::count(t.begin(), t.end(), 10.0), std::ptrdiff_t(bench::trace_points - 1));

    // 1, 2, ..., 200 ms in reverse order: the p-th point is frame 2p (the fastest for p = 0)
    std::vector<double> ramp;
    for (int i = 200; i >= 1; --i) ramp.push_back(i);
    auto c = bench::curve(ramp);
    ASSERT_EQ(c.size(), bench::curve_points);
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[1], 2.0);
    EXPECT_EQ(c[50], 100.0);
    EXPECT_EQ(c[99], 198.0);
    EXPECT_EQ(c[100], 200.0);
    EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
}

}  // namespace
