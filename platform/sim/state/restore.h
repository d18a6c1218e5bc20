// Simulated PC: System Restore points
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Restore {
    bool enabled = true;              // System Restore is switched on for the system drive
    std::vector<std::string> points;  // descriptions of the points made, oldest first
    std::uint32_t delay_ms = 0;       // how long making a point takes (it can take minutes on a real PC)
};

void to_json(nlohmann::ordered_json& j, const Restore& v);
void from_json(const nlohmann::ordered_json& j, Restore& v);
// The built-in gaming PC's restore.
void defaults(Restore& v);

}  // namespace sim
