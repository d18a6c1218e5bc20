/*
 * Converts the memory figures to and from JSON, failure switch included.
 */
#include "platform/sim/state/memory.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Memory, total_phys, avail_phys, total_page, avail_page, status_fails)

}  // namespace sim
