// SetupAPI device lists: the present devices of a setup class (or of all classes) with the raw
// property buffers the modules decode themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os::devices {

// Property buffers as Windows fills them (UTF-16LE, REG_SZ or REG_MULTI_SZ), each empty when the read
// failed; registry properties are read into 2,048 bytes, the bus-reported description into 1,024, so a
// longer property fails as it does on Windows.
struct Entry {
    std::vector<std::uint8_t> hardware_id;    // SPDRP_HARDWAREID
    std::vector<std::uint8_t> friendly_name;  // SPDRP_FRIENDLYNAME
    std::vector<std::uint8_t> device_desc;    // SPDRP_DEVICEDESC
    std::vector<std::uint8_t> bus_desc;       // DEVPKEY_Device_BusReportedDeviceDesc
};

inline constexpr std::size_t registry_property_bytes = 2048;
inline constexpr std::size_t bus_property_bytes = 1024;

// SetupDiGetClassDevsW(DIGCF_PRESENT) for the class GUID ("{4d36e96f-...}"), or with DIGCF_ALLCLASSES
// when none is given; members 0 to max-1 until the first that cannot be enumerated. An error when the
// list cannot be opened (or the class text is not a GUID).
[[nodiscard]] Result<std::vector<Entry>> list(std::optional<std::string_view> setup_class, std::size_t max);

}  // namespace os::devices
