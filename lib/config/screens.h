// The monitor list both programs use, so that the companion's `cover` names match the ones the main
// program offers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/monitors.h"

namespace win {

struct Screen {
    std::string name;  // device name, "\\.\DISPLAY1"
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool primary = false;
    bool operator==(const Screen&) const = default;
};

namespace screens {

// Appends the Screen of one enumerated monitor: the device name up to its first NUL (all 32 units when
// there is none) as UTF-8, the whole monitor rectangle, and the primary flag.
void each(const os::MonitorInfo& m, std::vector<Screen>& out);

// Every monitor, in the system's enumeration order.
std::vector<Screen> list();

}  // namespace screens
}  // namespace win
