// Simulated PC: the NVIDIA driver (presence, profiles, base-profile settings, sensors)
#pragma once
#include <cstdint>
#include <map>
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

// ---- Driver settings (DRS): the base profile the boosts change. Kept apart from the GPU and sensor
// fields above so that each part can grow on its own.

struct DrsSetting {
    std::uint32_t id = 0;
    std::uint32_t value = 0;
};

struct NvDrs {
    std::vector<DrsSetting> base;      // set in the base profile itself (location "current profile")
    std::vector<DrsSetting> defaults;  // the driver's own defaults, which the base profile inherits
    // Failures to imitate: function name ("create", "load", "base", "get", "set", "delete", "save")
    // -> the status it answers; interface ids the driver does not provide.
    std::map<std::string, std::int32_t> fail;
    std::vector<std::uint32_t> missing;
};

void to_json(nlohmann::ordered_json& j, const NvDrs& v);
void from_json(const nlohmann::ordered_json& j, NvDrs& v);
// The built-in gaming PC's driver settings.
void defaults(NvDrs& v);

}  // namespace sim
