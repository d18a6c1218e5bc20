// The monitors as Windows enumerates them (EnumDisplayMonitors + GetMonitorInfoW).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace os {

struct MonitorInfo {
    std::u16string device;  // szDevice as it stands, all 32 units (NUL-padded)
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // rcMonitor, virtual-screen pixels
    bool primary = false;   // MONITORINFOF_PRIMARY
};

// One entry per monitor whose information could be read, in the system's order.
[[nodiscard]] std::vector<MonitorInfo> monitors();

}  // namespace os
