// Simulated PC: firmware tables (SMBIOS)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Firmware {
    bool placeholder = false;  // filled in by the module that first needs this facility
};

void to_json(nlohmann::ordered_json& j, const Firmware& v);
void from_json(const nlohmann::ordered_json& j, Firmware& v);
// The built-in gaming PC's firmware.
void defaults(Firmware& v);

}  // namespace sim
