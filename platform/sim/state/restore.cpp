/*
 * Converts the restore state to and from JSON; its defaults replace only the points.
 */
#include "platform/sim/state/restore.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Restore, enabled, points, delay_ms)

void defaults(Restore& v) {
    v.points = {"Windows Update"};
}

}  // namespace sim
