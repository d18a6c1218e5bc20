// Simulated PC: the system sounds programs asked for, in order (the simulated PC has no speakers)
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct Sounds {
    std::vector<std::string> played;  // sound aliases ("DeviceConnect")
    bool fail = false;                // PlaySoundW reports failure
};

void to_json(nlohmann::ordered_json& j, const Sounds& v);
void from_json(const nlohmann::ordered_json& j, Sounds& v);

}  // namespace sim
