#include "platform/sim/state/live.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Live& v) {
    j = nlohmann::ordered_json::object();
    field(j, "card_restarts", v.card_restarts);
    field(j, "card_restart_fails", v.card_restart_fails);
    field(j, "card_restart_ms", v.card_restart_ms);
    field(j, "mouse", v.mouse);
}

void from_json(const nlohmann::ordered_json& j, Live& v) {
    take(j, "card_restarts", v.card_restarts);
    take(j, "card_restart_fails", v.card_restart_fails);
    take(j, "card_restart_ms", v.card_restart_ms);
    take(j, "mouse", v.mouse);
}

void defaults(Live& v) {
    (void)v;
}

}  // namespace sim
