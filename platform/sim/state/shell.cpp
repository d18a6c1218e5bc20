#include "platform/sim/state/shell.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Launched, exe, args, verb, hidden)
SIM_JSON(Opened, target, verb, params)
SIM_JSON(Box, caption, text)

void to_json(nlohmann::ordered_json& j, const Shell& v) {
    j = nlohmann::ordered_json::object();
    field(j, "launched", v.launched);
    field(j, "opened", v.opened);
    field(j, "boxes", v.boxes);
    field(j, "decline_elevation", v.decline_elevation);
    field(j, "end_refused", v.end_refused);
}

void from_json(const nlohmann::ordered_json& j, Shell& v) {
    take(j, "launched", v.launched);
    take(j, "opened", v.opened);
    take(j, "boxes", v.boxes);
    take(j, "decline_elevation", v.decline_elevation);
    take(j, "end_refused", v.end_refused);
}

void defaults(Shell& v) {
    (void)v;
}

}  // namespace sim
