#include "platform/sim/state/nvidia.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Nvidia, installed)

}  // namespace sim

// ---- Driver settings (DRS)

namespace sim {

SIM_JSON(DrsSetting, id, value)

SIM_JSON(NvDrs, base, defaults, fail, missing)

void defaults(NvDrs& v) {
    // a driver as installed: a few settings in the base profile, the rest inherited from its defaults
    v.base = {{0x1057EB71, 0},   // power management: optimal
              {0x00AC8497, 4096}};  // shader cache size: 4 GB
    v.defaults = {{0x20C1221E, 0},  {0x007BA09E, 3},  {0x0005F543, 0}, {0x00CE2691, 0},
                  {0x002ECAF2, 0},  {0x00E73211, 0},  {0x0019BB68, 1}, {0x1075D972, 1},
                  {0x10835000, 0},  {0x00A879CF, 0x60925292}, {0x50166C5E, 1}};
}

}  // namespace sim
