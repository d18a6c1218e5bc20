// Simulated PC: network adapters, Wi-Fi, DNS, security providers and the latency model
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Network {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Network& v);
void from_json(const nlohmann::ordered_json& j, Network& v);
// The built-in gaming PC's network.
void defaults(Network& v);

}  // namespace sim
