// Frame statistics of one recording: how many frames, how long, the average rate, the 1% and 0.1% lows,
// the average and 99th-percentile frame times and the stutters.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bench {

struct Stats {
    std::uint32_t frames = 0;
    double secs = 0;     // sum of the frame times, seconds
    double avg_fps = 0;
    double low1 = 0;     // 1% low, frames per second
    double low01 = 0;    // 0.1% low, frames per second
    double avg_ms = 0;
    double p99_ms = 0;
    std::uint32_t stutters = 0;  // frames longer than 2.5 times the median frame
    bool operator==(const Stats&) const = default;
};

inline constexpr std::size_t min_frames = 10;

// The statistics of frame times in milliseconds, in capture order, each finite, above 0 and at most
// 5000 (the capture reader drops all others). Nothing for fewer than 10 frames.
std::optional<Stats> stats(std::span<const double> frame_ms);

// What the Benchmark page draws of a recording, kept small enough to store with the run: the frame
// times over time in at most `trace_points` steps (each step the longest frame of its stretch, so a
// hitch stays visible), and the sorted curve, the frame time that p% of frames were as fast as or
// faster than, for p = 0..100. Both rounded to 0.01 ms; empty for no frames.
inline constexpr std::size_t trace_points = 600;
inline constexpr std::size_t curve_points = 101;
std::vector<double> trace(std::span<const double> frame_ms);
std::vector<double> curve(std::span<const double> frame_ms);

}  // namespace bench
