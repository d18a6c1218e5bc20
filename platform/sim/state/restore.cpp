#include "platform/sim/state/restore.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Restore& v) {
    j = nlohmann::ordered_json::object();
    field(j, "enabled", v.enabled);
    field(j, "points", v.points);
    field(j, "delay_ms", v.delay_ms);
}

void from_json(const nlohmann::ordered_json& j, Restore& v) {
    take(j, "enabled", v.enabled);
    take(j, "points", v.points);
    take(j, "delay_ms", v.delay_ms);
}

void defaults(Restore& v) {
    v.points = {"Windows Update"};
}

}  // namespace sim
