// The processors: how many there are (GetSystemInfo) and the power manager's view of each
// (CallNtPowerInformation with ProcessorInformation).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace os::cpu {

// dwNumberOfProcessors as GetSystemInfo reports it (0 is passed on as it stands).
[[nodiscard]] std::uint32_t count();

// One PROCESSOR_POWER_INFORMATION record.
struct PowerInfo {
    std::uint32_t number = 0;
    std::uint32_t max_mhz = 0;
    std::uint32_t current_mhz = 0;
    std::uint32_t mhz_limit = 0;
    std::uint32_t max_idle_state = 0;
    std::uint32_t current_idle_state = 0;
};

// `n` records; nothing when the call does not answer success.
[[nodiscard]] std::optional<std::vector<PowerInfo>> power_information(std::uint32_t n);

}  // namespace os::cpu
