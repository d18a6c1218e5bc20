// Memory status (GlobalMemoryStatusEx).
#pragma once
#include <cstdint>
#include <optional>

namespace os {

struct MemoryStatus {
    std::uint32_t load = 0;  // percent in use
    std::uint64_t total_phys = 0, avail_phys = 0;
    std::uint64_t total_page = 0, avail_page = 0;
};

// Nothing when the status cannot be read.
[[nodiscard]] std::optional<MemoryStatus> memory_status();

}  // namespace os
