// Simulated PC: its clocks. Time since Windows started; the system time (the host's unless fixed), which
// the file system compares ages with; and the local date (the host's unless fixed).
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace sim {

struct SimDate {
    std::int32_t year = 0, month = 0, day = 0;
};

struct Clock {
    std::uint64_t uptime_ms = 0;
    std::optional<std::uint64_t> now;  // FILETIME of "now" (100 ns since 1601); none: the real clock
    std::optional<SimDate> today;      // none: the host's local date
};

void to_json(nlohmann::ordered_json& j, const Clock& v);
void from_json(const nlohmann::ordered_json& j, Clock& v);
// The built-in gaming PC: restarted two days and a few hours ago, the host's time and date.
void defaults(Clock& v);

}  // namespace sim
