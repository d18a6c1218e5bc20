// Simulated PC: processor, memory and graphics sensors that move over time
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Sensors {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Sensors& v);
void from_json(const nlohmann::ordered_json& j, Sensors& v);
// The built-in gaming PC's sensors.
void defaults(Sensors& v);

}  // namespace sim
