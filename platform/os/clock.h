// The system's clocks: time since start, today's local date and the local time of day.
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

struct LocalTime {
    std::uint32_t hour = 0, minute = 0, second = 0;
};

// The local time of day (GetLocalTime).
[[nodiscard]] LocalTime local_time();

}  // namespace os
