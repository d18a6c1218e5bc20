/*
 * Writes the services state as an empty JSON object; reading and applying defaults leave the state
 * as it was.
 */
#include "platform/sim/state/services.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Services& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Services& v) {
    (void)j;
    (void)v;
}

void defaults(Services& v) {
    (void)v;
}

}  // namespace sim
