#include "platform/sim/state/memory.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Memory& v) {
    j = nlohmann::ordered_json::object();
    field(j, "total_phys", v.total_phys);
    field(j, "avail_phys", v.avail_phys);
    field(j, "total_page", v.total_page);
    field(j, "avail_page", v.avail_page);
    field(j, "status_fails", v.status_fails);
}

void from_json(const nlohmann::ordered_json& j, Memory& v) {
    take(j, "total_phys", v.total_phys);
    take(j, "avail_phys", v.avail_phys);
    take(j, "total_page", v.total_page);
    take(j, "avail_page", v.avail_page);
    take(j, "status_fails", v.status_fails);
}

void defaults(Memory& v) { v = Memory{}; }

}  // namespace sim
