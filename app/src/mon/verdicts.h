// The temperature and slow-down verdicts over the recent readings: the "temps" row always, and the
// "throttle" row when a card or the processor slowed itself down.
#pragma once
#include <vector>

#include "app/src/diag/check.h"
#include "app/src/mon/sample.h"

namespace mon {

// The rows for these readings (oldest first).
std::vector<diag::Check> checks(const std::vector<Sample>& readings);

// The readings to judge: the history, after one fresh reading when it is empty.
std::vector<Sample> recent_readings();

}  // namespace mon
