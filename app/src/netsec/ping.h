// The ping check: ten echoes to 1.1.1.1 turned into one checkup row, and the statistics every network
// test computes over an echo series.
#pragma once
#include <cstdint>
#include <vector>

#include "app/src/diag/check.h"
#include "app/src/net/system.h"

namespace netsec {

// One echo of a series. A failed sample's rtt means nothing and is never used.
struct Sample {
    bool ok = false;
    std::uint32_t rtt = 0;  // ms
    bool operator==(const Sample&) const = default;
};

struct PingStats {
    std::uint32_t avg = 0, jitter = 0, loss = 0;  // ms, ms, percent; all rounded down
    bool operator==(const PingStats&) const = default;
};

// Average and jitter over the successful samples in the order sent (jitter: the mean absolute change
// between consecutive replies), loss over `sent`. No reply at all gives 0, 0, 100. A `sent` smaller
// than the number of samples counts as that number, so the loss never divides by zero or wraps.
PingStats ping_stats(const std::vector<Sample>& samples, std::uint32_t sent);

// The "ping" row for a series to 1.1.1.1.
diag::Check ping_row(const std::vector<Sample>& samples, std::uint32_t sent, bool on_wifi);

// Ten echoes to 1.1.1.1 (1000 ms time-out, 100 ms apart; a reply of 0 ms stays 0), and whether the
// active adapter is Wi-Fi.
diag::Check ping_check(net::System& sys);
diag::Check ping_check();

}  // namespace netsec
