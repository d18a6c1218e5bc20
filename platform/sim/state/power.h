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

struct SimScheme {
    std::string guid;  // lower-case GUID text
    std::string name;
};

struct Schemes {
    std::vector<SimScheme> list;  // in PowerEnumerate order
    std::string active;           // GUID text of the active scheme
    std::uint32_t fail_set = 0;   // non-zero: PowerSetActiveScheme answers this status
};

void to_json(nlohmann::ordered_json& j, const Power& v);
void from_json(const nlohmann::ordered_json& j, Power& v);

void to_json(nlohmann::ordered_json& j, const Schemes& v);
void from_json(const nlohmann::ordered_json& j, Schemes& v);
void defaults(Schemes& v);

}  // namespace sim
