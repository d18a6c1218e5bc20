// Display modes of one monitor (EnumDisplaySettingsW).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace os::display {

struct Mode {
    std::uint32_t width = 0, height = 0;  // pixels
    std::uint32_t hz = 0;                 // dmDisplayFrequency; 0 and 1 are the system's default-rate values
    std::uint32_t bits = 0;               // colour depth
    bool operator==(const Mode&) const = default;
};

// The current mode of the display device ("\\.\DISPLAY1"); nothing when it cannot be read.
[[nodiscard]] std::optional<Mode> current(std::string_view device);
// The device's mode with this index (0, 1, 2...); nothing past the last one.
[[nodiscard]] std::optional<Mode> mode(std::string_view device, std::uint32_t index);

}  // namespace os::display
