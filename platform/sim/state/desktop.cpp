#include "platform/sim/state/desktop.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Window, id, cls, title, pid, visible, close_on_wm_close, received, x, y, w, h, minimised, style, ex_style, live)

void to_json(nlohmann::ordered_json& j, const Desktop& v) {
    j = nlohmann::ordered_json::object();
    field(j, "windows", v.windows);
    field(j, "next_id", v.next_id);
    field(j, "foreground", v.foreground);
}

void from_json(const nlohmann::ordered_json& j, Desktop& v) {
    take(j, "windows", v.windows);
    take(j, "next_id", v.next_id);
    take(j, "foreground", v.foreground);
}

void defaults(Desktop& v) {
    (void)v;
}

}  // namespace sim
