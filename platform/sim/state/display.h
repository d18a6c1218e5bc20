// Simulated PC: display modes per monitor (EnumDisplaySettingsW)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct DisplayMode {
    std::uint32_t w = 0, h = 0, hz = 0, bits = 32;
};

struct DisplayDevice {
    std::string device;               // "\\.\DISPLAY1", as in Machine::monitors
    DisplayMode current;
    std::vector<DisplayMode> modes;   // in the driver's order
    bool fails = false;               // the current mode cannot be read
    // variable refresh as NVIDIA's driver reports it for this display (NV_GET_VRR_INFO's flag word):
    // bit 0 enabled, bit 1 possible, bit 2 requested; a display not on the NVIDIA card is unknown to it
    std::uint32_t vrr = 0;
    bool nvidia = true;
};

struct Display {
    std::vector<DisplayDevice> devices;
};

void to_json(nlohmann::ordered_json& j, const Display& v);
void from_json(const nlohmann::ordered_json& j, Display& v);
// The built-in gaming PC's two monitors: a 165 Hz G-SYNC main screen left at 144 Hz with G-SYNC on, a
// 60 Hz second screen that could use G-SYNC but has it off.
void defaults(Display& v);

}  // namespace sim
