// Simulated PC: power status (mains or battery)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Power {
    std::uint8_t ac_line = 1;          // 0 on battery, 1 on mains, 255 unknown
    std::uint8_t battery_flag = 128;   // 128: no system battery
    std::uint8_t battery_percent = 255;
    bool status_fails = false;
};

void to_json(nlohmann::ordered_json& j, const Power& v);
void from_json(const nlohmann::ordered_json& j, Power& v);
// The built-in gaming PC's power.
void defaults(Power& v);

}  // namespace sim
