#include "platform/sim/state/power.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Power, ac_line, battery_flag, battery_percent, status_fails)

}  // namespace sim

namespace sim {

SIM_JSON(SimScheme, guid, name)

SIM_JSON(Schemes, list, active, fail_set)

void defaults(Schemes& v) {
    // a desktop as it ships: Balanced active, High performance and Power saver listed
    v.list = {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
              {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance"},
              {"a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver"}};
    v.active = "381b4222-f694-41f0-9685-ff5bb260df2e";
}

}  // namespace sim
