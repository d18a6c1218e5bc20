#include "platform/sim/state/nvidia.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Nvidia& v) {
    j = nlohmann::ordered_json::object();
    field(j, "installed", v.installed);
}

void from_json(const nlohmann::ordered_json& j, Nvidia& v) {
    take(j, "installed", v.installed);
}

void defaults(Nvidia& v) {
    (void)v;
}

}  // namespace sim

// ---- Driver settings (DRS)

namespace sim {

SIM_JSON(DrsSetting, id, value)

void to_json(nlohmann::ordered_json& j, const DrsProfileSetting& v) {
    j = nlohmann::ordered_json::object();
    field(j, "id", v.id);
    field(j, "user", v.user);
    field(j, "predefined", v.predefined);
    if (v.type) field(j, "type", v.type);
}

void from_json(const nlohmann::ordered_json& j, DrsProfileSetting& v) {
    take(j, "id", v.id);
    take(j, "user", v.user);
    take(j, "predefined", v.predefined);
    take(j, "type", v.type);
}

SIM_JSON(DrsProfile, name, predefined, apps, settings)

void to_json(nlohmann::ordered_json& j, const NvDrs& v) {
    j = nlohmann::ordered_json::object();
    field(j, "base", v.base);
    field(j, "defaults", v.defaults);
    field(j, "profiles", v.profiles);
    field(j, "global", v.global);
    field(j, "fail", v.fail);
    field(j, "missing", v.missing);
}

void from_json(const nlohmann::ordered_json& j, NvDrs& v) {
    take(j, "base", v.base);
    take(j, "defaults", v.defaults);
    take(j, "profiles", v.profiles);
    take(j, "global", v.global);
    take(j, "fail", v.fail);
    take(j, "missing", v.missing);
}

void defaults(NvDrs& v) {
    // a driver as installed: a few settings in the base profile, the rest inherited from its defaults
    v.base = {{0x1057EB71, 0},   // power management: optimal
              {0x00AC8497, 4096}};  // shader cache size: 4 GB
    v.defaults = {{0x20C1221E, 0},  {0x007BA09E, 3},  {0x0005F543, 0}, {0x00CE2691, 0},
                  {0x002ECAF2, 0},  {0x00E73211, 0},  {0x0019BB68, 1}, {0x1075D972, 1},
                  {0x10835000, 0},  {0x00A879CF, 0x60925292}, {0x50166C5E, 1}, {0x10835002, 0}};
    // NVIDIA's own profiles for some of the games, with their compatibility bits and a predefined value
    // of a setting the program also changes; a profile the player made for another game
    v.profiles = {
        {"Counter-strike 2", true, {"cs2.exe"}, {{0x1095DEF8, std::nullopt, 0x02C00005}, {0x007BA09E, std::nullopt, 1}}},
        {"Apex Legends", true, {"r5apex.exe", "r5apex_dx12.exe"}, {{0x10F9DC81, std::nullopt, 0x00000001}}},
        {"Dota 2", true, {"dota2.exe"}, {{0x1095DEF8, std::nullopt, 0x00400001}}},
        {"My League", false, {"League of Legends.exe"}, {{0x10835002, 144u, std::nullopt}}},
    };
}

}  // namespace sim
