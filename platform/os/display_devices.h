// Display adapters as EnumDisplayDevicesW lists them (no device name, flags 0).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace os::display {

// The adapter's DeviceString, all 128 units as they stand (NUL-padded); nothing when the call fails
// for that number, which ends the list.
[[nodiscard]] std::optional<std::u16string> adapter_string(std::uint32_t index);

}  // namespace os::display
