// Simulated PC: services of the service manager
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Services {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Services& v);
void from_json(const nlohmann::ordered_json& j, Services& v);
// The built-in gaming PC's services.
void defaults(Services& v);

}  // namespace sim
