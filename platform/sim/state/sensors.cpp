#include "sensors.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Sensors& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Sensors& v) {
    (void)j;
    (void)v;
}

void defaults(Sensors& v) {
    (void)v;
}

}  // namespace sim
