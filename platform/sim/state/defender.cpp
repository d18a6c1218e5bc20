/*
 * Converts the Defender record to and from JSON; an uninstalled service becomes null.
 */
#include "platform/sim/state/defender.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Defender, manager_fails, service, platform, program_files_scanner, scan_exit, scan_ms, scans)

}  // namespace sim
