#include "restore.h"

#include "json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Restore& v) {
    j = nlohmann::ordered_json::object();
    (void)v;
}

void from_json(const nlohmann::ordered_json& j, Restore& v) {
    (void)j;
    (void)v;
}

void defaults(Restore& v) {
    (void)v;
}

}  // namespace sim
