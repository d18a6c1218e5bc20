// The system's clocks as the checkup reads them: time since start and today's local date.
#pragma once
#include <cstdint>

namespace os {

// Milliseconds since Windows started (GetTickCount64).
[[nodiscard]] std::uint64_t uptime_ms();

struct LocalDate {
    std::int32_t year = 0, month = 0, day = 0;  // month 1-12
};

// Today in local time (GetLocalTime).
[[nodiscard]] LocalDate local_date();

}  // namespace os
