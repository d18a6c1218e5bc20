#include "devices.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Devices& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Devices& v) {
    (void)j;
    (void)v;
}

void defaults(Devices& v) {
    (void)v;
}

}  // namespace sim
