// Simulated PC: devices (SetupAPI lists: display adapters, mice, keyboards, headsets)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Devices {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Devices& v);
void from_json(const nlohmann::ordered_json& j, Devices& v);
// The built-in gaming PC's devices.
void defaults(Devices& v);

}  // namespace sim
