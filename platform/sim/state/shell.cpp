/*
 * Gives the shell's records and its two refusal switches their JSON conversions, nested record
 * types first.
 */
#include "platform/sim/state/shell.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Launched, exe, args, verb, hidden)
SIM_JSON(Opened, target, verb, params)
SIM_JSON(Box, caption, text)

SIM_JSON(Shell, launched, opened, boxes, decline_elevation, end_refused)

}  // namespace sim
