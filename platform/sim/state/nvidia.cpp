#include "platform/sim/state/nvidia.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Nvidia, installed)

}  // namespace sim

// ---- Driver settings (DRS)

namespace sim {

SIM_JSON(DrsSetting, id, value)

SIM_JSON(DrsProfileSetting, id, user, predefined, type)
SIM_JSON(DrsProfile, name, predefined, apps, settings)
SIM_JSON(NvDrs, base, defaults, profiles, global, fail, missing)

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
