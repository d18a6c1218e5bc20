// Simulated PC: devices (SetupAPI lists: display adapters, mice, keyboards, headsets and their parents)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Machine;

struct SimDevice {
    std::string setup_class;                // class GUID text, lower case: "{4d36e96f-e325-11ce-bfc1-08002be10318}"
    std::vector<std::string> hardware_ids;  // SPDRP_HARDWAREID, most specific first
    std::string friendly;                   // SPDRP_FRIENDLYNAME ("" when the device has none)
    std::string desc;                       // SPDRP_DEVICEDESC
    std::string bus_desc;                   // DEVPKEY_Device_BusReportedDeviceDesc ("" when absent)
    bool present = true;
};

struct Devices {
    std::vector<SimDevice> list;  // in enumeration order
    bool fails = false;           // device lists cannot be opened
};

void to_json(nlohmann::ordered_json& j, const Devices& v);
void from_json(const nlohmann::ordered_json& j, Devices& v);
// The built-in gaming PC's devices: a Logitech mouse, a Razer keyboard, a HyperX USB headset, the
// board's sound chip, the graphics card and the USB parents that report product names on their bus.
void defaults(Devices& v);
// The display adapters' driver keys (the display class under CurrentControlSet\Control\Class).
void adapter_registry(Machine& m);

}  // namespace sim
