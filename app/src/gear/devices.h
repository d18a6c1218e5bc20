// Peripherals: the mice, keyboards and USB headsets that are plugged in, each with its maker and the
// maker's own settings tool, from the Windows device tree.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/devices.h"

namespace gear {

// One enumerated device.
struct DevInfo {
    std::string name;         // friendly name, or the description when it has none
    std::string bus_name;     // what the device reports about itself on its bus; "" when absent
    std::string hardware_id;  // the first hardware id, upper case
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;    // 0 when none was found
};

// One row of the answer.
struct Device {
    std::string name;
    std::string_view brand;  // "" when the vendor is not in the maker table
    std::string_view app;    // the maker's settings tool, "" likewise
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::optional<std::string_view> link;  // page key of open_link
    bool operator==(const Device&) const = default;
};

struct Devices {
    std::vector<Device> mice, keyboards, audio;
};

// The setup classes the lists come from.
inline constexpr std::string_view mouse_class = "{4d36e96f-e325-11ce-bfc1-08002be10318}";
inline constexpr std::string_view keyboard_class = "{4d36e96b-e325-11ce-bfc1-08002be10318}";
inline constexpr std::string_view media_class = "{4d36e96c-e325-11ce-bfc1-08002be10318}";

struct Maker {
    std::string_view brand, app, link;
};

// The maker of a device by its name and vendor id; nothing when the vendor is not known.
std::optional<Maker> maker(std::string_view name, std::uint16_t vid);
// Exact, case-sensitive brand -> page key of its tool's download page.
std::optional<std::string_view> app_link(std::string_view brand);
// Empty, a generic Windows phrase ("HID-compliant mouse"...), or just "mouse" / "keyboard".
bool is_generic(std::string_view name);

// A property buffer as text: whole UTF-16 units up to the first NUL, invalid units replaced, white
// space trimmed.
std::string prop_text(std::span<const std::uint8_t> bytes);
// The four hexadecimal digits after the first `marker` in an upper-case hardware id.
std::optional<std::uint16_t> id_after(std::string_view hardware_id, std::string_view marker);
// An enumerated device read from its raw properties; nothing when it has no vendor id.
std::optional<DevInfo> dev_info(const os::devices::Entry& e);

// Every present device of the class (all classes when none), in enumeration order.
std::vector<DevInfo> list_devices(std::optional<std::string_view> setup_class);

// (vid, pid) -> the first non-generic name met, a device's bus name before its own name.
using NameMap = std::map<std::pair<std::uint16_t, std::uint16_t>, std::string>;
NameMap name_map(const std::vector<DevInfo>& all);
// One class's rows from its devices: names from the map, makers, duplicates dropped, sorted.
std::vector<Device> brand_tool(const NameMap& names, const std::vector<DevInfo>& list, bool audio);
// The same, listing the class itself.
std::vector<Device> brand_tool(const NameMap& names, std::string_view setup_class, bool audio);

Devices devices();

}  // namespace gear
