#include "nvidia.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Nvidia& v) {
    j = nlohmann::ordered_json::object();
    field(j, "installed", v.installed);
}

void from_json(const nlohmann::ordered_json& j, Nvidia& v) {
    take(j, "installed", v.installed);
}

void defaults(Nvidia& v) {
    (void)v;
}

}  // namespace sim
