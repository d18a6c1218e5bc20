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

// One memory window of a device's allocated configuration, as the configuration manager lists it.
struct SimMemWindow {
    std::uint64_t start = 0, end = 0;  // the allocation's first and last byte
    bool large = false;                // a large-memory descriptor (else a plain memory one)
    std::uint32_t bytes = 72;          // the descriptor's data size (a header and one range)
};

// The allocated resources of one device node.
struct SimResources {
    std::string instance;  // the device instance id, "PCI\VEN_...\4&..." (compared ignoring ASCII case)
    std::vector<SimMemWindow> windows;
    bool no_conf = false;  // the node has no allocated configuration
};

struct Devices {
    std::vector<SimDevice> list;  // in enumeration order
    bool fails = false;           // device lists cannot be opened
    std::vector<SimResources> resources;  // device nodes with resources; any other instance id has no node
};

void to_json(nlohmann::ordered_json& j, const Devices& v);
void from_json(const nlohmann::ordered_json& j, Devices& v);
// The built-in gaming PC's devices: a Logitech mouse, a Razer keyboard, a HyperX USB headset, the
// board's sound chip, the graphics card and the USB parents that report product names on their bus; the
// graphics card's memory windows with Resizable BAR on (all 16 GB of its second window at once).
void defaults(Devices& v);
// The display adapters' driver keys (the display class under CurrentControlSet\Control\Class).
void adapter_registry(Machine& m);

}  // namespace sim
