#include "power.h"

#include "json_fields.h"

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
