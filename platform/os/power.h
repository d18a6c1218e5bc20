// Power status of the PC (GetSystemPowerStatus).
#pragma once
#include <cstdint>
#include <optional>

namespace os::power {

struct Status {
    std::uint8_t ac_line = 255;        // 0 offline (on battery), 1 online, 255 unknown
    std::uint8_t battery_flag = 128;   // BatteryFlag bits; 128 = no system battery, 255 unknown
    std::uint8_t battery_percent = 255;  // 0..100, 255 unknown
};

// Nothing when the status cannot be read.
std::optional<Status> status();

}  // namespace os::power
