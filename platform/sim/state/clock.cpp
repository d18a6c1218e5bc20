#include "platform/sim/state/clock.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimDate, year, month, day)

void to_json(nlohmann::ordered_json& j, const Clock& v) {
    j = nlohmann::ordered_json::object();
    field(j, "uptime_ms", v.uptime_ms);
    field(j, "now", v.now);
    field(j, "today", v.today);
}

void from_json(const nlohmann::ordered_json& j, Clock& v) {
    take(j, "uptime_ms", v.uptime_ms);
    take(j, "now", v.now);
    take(j, "today", v.today);
}

void defaults(Clock& v) {
    v.uptime_ms = (2ull * 24 + 7) * 3600 * 1000 + 1234567;
    v.now.reset();
    v.today.reset();
}

}  // namespace sim
