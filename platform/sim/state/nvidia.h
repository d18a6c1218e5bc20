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

// ---- Driver settings (DRS): the base profile the boosts change and the other profiles (per-game ones,
// NVIDIA's predefined ones) the graphics module changes. Kept apart from the GPU and sensor fields above
// so that each part can grow on its own.

struct DrsSetting {
    std::uint32_t id = 0;
    std::uint32_t value = 0;
};

// One setting a profile holds itself: NVIDIA's predefined value, a value someone set over it, or both.
struct DrsProfileSetting {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> user;
    std::optional<std::uint32_t> predefined;
    std::uint32_t type = 0;  // 0: a 32-bit number; 3: a text (read as such, holds no number)
};

struct DrsProfile {
    std::string name;
    bool predefined = false;        // one of NVIDIA's own profiles
    std::vector<std::string> apps;  // executable names, compared ignoring ASCII case
    std::vector<DrsProfileSetting> settings;
};

struct NvDrs {
    std::vector<DrsSetting> base;      // set in the base profile itself (location "current profile")
    std::vector<DrsSetting> defaults;  // the driver's own defaults, which every profile inherits
    std::vector<DrsProfile> profiles;  // every profile but the base profile, in the driver's order
    std::string global;                // the current global profile by name; empty: the base profile
    // Failures to imitate: "<function>" fails every call, "<function>@<argument>" only the calls with that
    // argument (a setting id in decimal, a profile name or an executable name), with the given status.
    // Functions: init, create, destroy, load, save, base, global, find_profile, profile_info,
    // create_profile, delete_profile, find_app, create_app, get, set, delete, restore.
    std::map<std::string, std::int32_t> fail;
    std::vector<std::uint32_t> missing;  // interface ids the driver does not provide
};

void to_json(nlohmann::ordered_json& j, const NvDrs& v);
void from_json(const nlohmann::ordered_json& j, NvDrs& v);
// The built-in gaming PC's driver settings.
void defaults(NvDrs& v);

// The name the driver gives the base profile.
inline constexpr const char* base_profile_name = "Base Profile";

}  // namespace sim
