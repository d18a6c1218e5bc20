// Frame statistics of one recording: how many frames, how long, the average rate, the 1% and 0.1% lows,
// the average and 99th-percentile frame times and the stutters.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace bench
