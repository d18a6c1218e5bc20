// Display adapters through EnumDisplayDevicesW.
#include <windows.h>

#include "platform/os/display_devices.h"

namespace os::display {

// Returns the whole field of 128 units, the terminating zero and what follows it included, so the
// caller cuts the text. Empty past the last adapter.
std::optional<std::u16string> adapter_string(std::uint32_t index) {
    DISPLAY_DEVICEW dd{};
    dd.cb = sizeof dd;
    if (!::EnumDisplayDevicesW(nullptr, index, &dd, 0)) return std::nullopt;
    static_assert(sizeof dd.DeviceString / sizeof dd.DeviceString[0] == 128);
    return std::u16string(reinterpret_cast<const char16_t*>(dd.DeviceString), 128);
}

}  // namespace os::display
