#include "network.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Network& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Network& v) {
    (void)j;
    (void)v;
}

void defaults(Network& v) {
    (void)v;
}

}  // namespace sim
