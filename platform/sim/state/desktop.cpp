#include "platform/sim/state/desktop.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Window, id, cls, title, pid, visible, close_on_wm_close, received)

void to_json(nlohmann::ordered_json& j, const Desktop& v) {
    j = nlohmann::ordered_json::object();
    field(j, "windows", v.windows);
    field(j, "next_id", v.next_id);
}

void from_json(const nlohmann::ordered_json& j, Desktop& v) {
    take(j, "windows", v.windows);
    take(j, "next_id", v.next_id);
}

void defaults(Desktop& v) {
    (void)v;
}

}  // namespace sim
