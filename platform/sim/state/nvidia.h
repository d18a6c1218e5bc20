// Simulated PC: the NVIDIA driver (presence, profiles, base-profile settings, sensors)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Nvidia {
    bool installed = true;  // nvapi64.dll is present (an NVIDIA card with its driver)
};

void to_json(nlohmann::ordered_json& j, const Nvidia& v);
void from_json(const nlohmann::ordered_json& j, Nvidia& v);
// The built-in gaming PC's nvidia.
void defaults(Nvidia& v);

}  // namespace sim
