#include "app/src/bench/stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

namespace {

// How many of n values a share takes: the ceiling of the floating-point product, at least 1, at most n.
// (For every n a recording can hold, the ceiling of the product equals the exact ceiling of n / 100,
// n / 1000 and 99 n / 100.)
std::size_t share(double product, std::size_t n) {
    auto c = std::size_t(std::ceil(product));
    return std::clamp<std::size_t>(c, 1, n);
}

// The rate of the slowest c frames: 1000 over the mean of their times, summed from the slowest down.
// This is the mean time of those frames turned into a rate; it is not the mean of their rates, nor the
// rate of the 99th-percentile frame, nor the slowest frames that fill 1% of the recording's time.
double low(const std::vector<double>& sorted, std::size_t c) {
    double sum = 0;
    for (std::size_t i = 0; i < c; ++i) sum += sorted[sorted.size() - 1 - i];
    return 1000.0 / (sum / double(c));
}

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

std::vector<double> trace(std::span<const double> t) {
    std::vector<double> out;
    const std::size_t n = t.size();
    if (n == 0) return out;
    const std::size_t steps = std::min(n, trace_points);
    out.reserve(steps);
    for (std::size_t k = 0; k < steps; ++k) {
        const std::size_t a = k * n / steps, b = (k + 1) * n / steps;
        out.push_back(hundredths(*std::max_element(t.begin() + std::ptrdiff_t(a), t.begin() + std::ptrdiff_t(b))));
    }
    return out;
}

std::vector<double> curve(std::span<const double> t) {
    std::vector<double> out;
    const std::size_t n = t.size();
    if (n == 0) return out;
    std::vector<double> sorted(t.begin(), t.end());
    std::sort(sorted.begin(), sorted.end());
    out.reserve(curve_points);
    // nearest rank: the p-th point is the frame at or above p% of the count (p = 0 the fastest)
    for (std::size_t p = 0; p < curve_points; ++p) {
        const std::size_t r = p == 0 ? 1 : share(double(p) / 100.0 * double(n), n);
        out.push_back(hundredths(sorted[r - 1]));
    }
    return out;
}

std::optional<Stats> stats(std::span<const double> t) {
    const std::size_t n = t.size();
    if (n < min_frames) return std::nullopt;
    double total = 0;
    for (double v : t) total += v;
    std::vector<double> sorted(t.begin(), t.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](double a, double b) { return std::strong_order(a, b) < 0; });
    // for an even count the upper of the two middle values
    const double median = sorted[n / 2];

    Stats s;
    s.frames = std::uint32_t(n);
    s.p99_ms = sorted[share(0.99 * double(n), n) - 1];
    s.low1 = low(sorted, share(0.01 * double(n), n));
    s.low01 = low(sorted, share(double(n) * 0.001, n));
    const double limit = 2.5 * median;
    for (double v : t)
        if (v > limit) ++s.stutters;
    s.secs = total / 1000.0;
    s.avg_fps = 1000.0 * double(n) / total;
    s.avg_ms = total / double(n);
    return s;
}

}  // namespace bench
