// Performance counters (PDH): one query whose counters are added by their English paths and collected
// together. A query handed out here is never closed: the live sensors keep theirs for the whole process.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace os::pdh {

using Query = std::uintptr_t;    // 0: none
using Counter = std::uintptr_t;  // 0: none

inline constexpr std::uint32_t more_data = 0x800007D2;  // PDH_MORE_DATA
inline constexpr std::uint32_t fmt_double = 0x00000200;   // PDH_FMT_DOUBLE
inline constexpr std::uint32_t fmt_nocap100 = 0x00008000;  // PDH_FMT_NOCAP100
inline constexpr std::uint32_t cstatus_valid = 0, cstatus_new = 1;  // PDH_CSTATUS_VALID_DATA, _NEW_DATA

// PdhOpenQueryW with no data source; the PDH status (0: opened, `q` set).
[[nodiscard]] std::uint32_t open_query(Query& q);
// PdhAddEnglishCounterW; the PDH status (0: added, `c` set).
[[nodiscard]] std::uint32_t add_english_counter(Query q, std::string_view path, Counter& c);
// PdhCollectQueryData.
[[nodiscard]] std::uint32_t collect(Query q);

// PdhGetFormattedCounterValue: the call's status, the counter's own status and the value.
struct Reading {
    std::uint32_t status = 0;
    std::uint32_t cstatus = 0;
    double value = 0;
};
[[nodiscard]] Reading formatted(Counter c, std::uint32_t format);

// PdhGetFormattedCounterArrayW, asked first without a buffer and then, only when that answers
// PDH_MORE_DATA with a size, into a buffer of that size: one item per instance.
struct Item {
    std::uint32_t cstatus = 0;
    double value = 0;
};
[[nodiscard]] std::uint32_t formatted_array(Counter c, std::uint32_t format, std::vector<Item>& items);

}  // namespace os::pdh
