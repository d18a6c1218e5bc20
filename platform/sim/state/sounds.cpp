#include "platform/sim/state/sounds.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Sounds& v) {
    j = nlohmann::ordered_json::object();
    field(j, "played", v.played);
    field(j, "fail", v.fail);
}

void from_json(const nlohmann::ordered_json& j, Sounds& v) {
    take(j, "played", v.played);
    take(j, "fail", v.fail);
}

void defaults(Sounds& v) { (void)v; }

}  // namespace sim
