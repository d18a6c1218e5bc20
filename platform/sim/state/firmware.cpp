#include "firmware.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Firmware& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Firmware& v) {
    (void)j;
    (void)v;
}

void defaults(Firmware& v) {
    (void)v;
}

}  // namespace sim
