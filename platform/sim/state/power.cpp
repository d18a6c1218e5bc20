#include "platform/sim/state/power.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Power& v) {
    j = nlohmann::ordered_json::object();
    field(j, "ac_line", v.ac_line);
    field(j, "battery_flag", v.battery_flag);
    field(j, "battery_percent", v.battery_percent);
    field(j, "status_fails", v.status_fails);
}

void from_json(const nlohmann::ordered_json& j, Power& v) {
    take(j, "ac_line", v.ac_line);
    take(j, "battery_flag", v.battery_flag);
    take(j, "battery_percent", v.battery_percent);
    take(j, "status_fails", v.status_fails);
}

void defaults(Power& v) {
    (void)v;
}

}  // namespace sim

namespace sim {

SIM_JSON(SimScheme, guid, name)

void to_json(nlohmann::ordered_json& j, const Schemes& v) {
    j = nlohmann::ordered_json::object();
    field(j, "list", v.list);
    field(j, "active", v.active);
    field(j, "fail_set", v.fail_set);
}

void from_json(const nlohmann::ordered_json& j, Schemes& v) {
    take(j, "list", v.list);
    take(j, "active", v.active);
    take(j, "fail_set", v.fail_set);
}

void defaults(Schemes& v) {
    // a desktop as it ships: Balanced active, High performance and Power saver listed
    v.list = {{"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
              {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance"},
              {"a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver"}};
    v.active = "381b4222-f694-41f0-9685-ff5bb260df2e";
}

}  // namespace sim
