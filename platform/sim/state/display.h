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
};

struct Display {
    std::vector<DisplayDevice> devices;
};

void to_json(nlohmann::ordered_json& j, const Display& v);
void from_json(const nlohmann::ordered_json& j, Display& v);
// The built-in gaming PC's two monitors: a 165 Hz main screen left at 144 Hz, a 60 Hz second screen.
void defaults(Display& v);

}  // namespace sim
