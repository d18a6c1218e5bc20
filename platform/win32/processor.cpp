// Processor count and the power manager's processor records.
#include <windows.h>
#include <powrprof.h>

#include "platform/os/processor.h"

namespace os::cpu {

// Windows fills an array of PowerInfo directly, so the size must match its record exactly.
static_assert(sizeof(PowerInfo) == 24, "PROCESSOR_POWER_INFORMATION is six ULONGs");

// Counts the processors of the current group, at most 64.
std::uint32_t count() {
    SYSTEM_INFO si{};
    ::GetSystemInfo(&si);
    return si.dwNumberOfProcessors;
}

// With n below the real processor count the buffer is too small and the result is nullopt.
std::optional<std::vector<PowerInfo>> power_information(std::uint32_t n) {
    std::vector<PowerInfo> out(n);
    auto bytes = ULONG(n * sizeof(PowerInfo));
    LONG s = ::CallNtPowerInformation(ProcessorInformation, nullptr, 0, out.data(), bytes);
    if (s != 0) return std::nullopt;
    return out;
}

}  // namespace os::cpu
