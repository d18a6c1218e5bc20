// Power status of the PC (GetSystemPowerStatus) and the power schemes (powrprof).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace os::power {

struct Status {
    std::uint8_t ac_line = 255;        // 0 offline (on battery), 1 online, 255 unknown
    std::uint8_t battery_flag = 128;   // BatteryFlag bits; 128 = no system battery, 255 unknown
    std::uint8_t battery_percent = 255;  // 0..100, 255 unknown
};

// Nothing when the status cannot be read.
[[nodiscard]] std::optional<Status> status();

// A scheme GUID as it lies in memory (Data1, Data2, Data3 little-endian, then Data4).
using Guid = std::array<std::uint8_t, 16>;

// PowerEnumerate(ACCESS_SCHEME) at one index; nothing when the call fails (the end of the list).
[[nodiscard]] std::optional<Guid> enumerate_scheme(std::uint32_t index);
// PowerGetActiveScheme; nothing on failure.
[[nodiscard]] std::optional<Guid> active_scheme();
// PowerReadFriendlyName of the scheme; nothing on failure.
[[nodiscard]] std::optional<std::string> scheme_name(const Guid& g);
// PowerSetActiveScheme, PowerDuplicateScheme, PowerDeleteScheme: the Windows status, 0 for success.
// The copy gets the GUID the caller chose (so that it can be recorded before the plan exists).
[[nodiscard]] std::uint32_t set_active_scheme(const Guid& g);
[[nodiscard]] std::uint32_t duplicate_scheme(const Guid& source, const Guid& copy);
[[nodiscard]] std::uint32_t delete_scheme(const Guid& g);

}  // namespace os::power
