// Firmware tables (GetSystemFirmwareTable): the raw bytes, decoded by the modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/error.h"

namespace os::firmware {

// Provider signatures as GetSystemFirmwareTable takes them.
inline constexpr std::uint32_t rsmb = 0x52534D42;  // 'RSMB': the raw SMBIOS table

// The table: its size asked first; a size of 0 or above `max_size` is an error (nothing is read), as is
// a second call that fails or returns more than it announced. The bytes actually returned.
[[nodiscard]] Result<std::vector<std::uint8_t>> table(std::uint32_t provider, std::uint32_t id, std::size_t max_size);

}  // namespace os::firmware
