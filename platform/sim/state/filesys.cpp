/*
 * Converts the recorded file creation times to and from JSON.
 */
#include "platform/sim/state/filesys.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(FileSys, created)

}  // namespace sim
