/*
 * Converts the played sounds and the failure switch to and from JSON.
 */
#include "platform/sim/state/sounds.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Sounds, played, fail)

}  // namespace sim
