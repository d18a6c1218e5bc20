/*
 * Converts the monitors and their display modes to and from JSON and builds the two built-in ones.
 */
#include "platform/sim/state/display.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(DisplayMode, w, h, hz, bits)
SIM_JSON(DisplayDevice, device, current, modes, fails)

SIM_JSON(Display, devices)

void defaults(Display& v) {
    DisplayDevice main{"\\\\.\\DISPLAY1", {2560, 1440, 144, 32}, {}, false};
    // Gives 2 x 5 x 3 = 30 modes with the colour depth changing fastest, so neighbours differ only
    // in bits.
    for (auto [w, h] : {std::pair{1920u, 1080u}, {2560u, 1440u}})
        for (auto hz : {60u, 100u, 120u, 144u, 165u})
            for (auto bits : {8u, 16u, 32u}) main.modes.push_back({w, h, hz, bits});
    DisplayDevice second{"\\\\.\\DISPLAY2", {1920, 1080, 60, 32}, {}, false};
    for (auto [w, h] : {std::pair{1280u, 720u}, {1600u, 900u}, {1920u, 1080u}})
        for (auto hz : {50u, 59u, 60u})
            for (auto bits : {8u, 16u, 32u}) second.modes.push_back({w, h, hz, bits});
    v.devices = {main, second};
}

}  // namespace sim
