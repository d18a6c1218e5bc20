/*
 * Converts the live settings to and from JSON; mouse becomes an array.
 */
#include "platform/sim/state/live.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Live, card_restarts, card_restart_fails, card_restart_ms, mouse)

}  // namespace sim
