// Simulated PC: System Restore points
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Restore {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Restore& v);
void from_json(const nlohmann::ordered_json& j, Restore& v);
// The built-in gaming PC's restore.
void defaults(Restore& v);

}  // namespace sim
