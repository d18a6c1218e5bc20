#include "platform/sim/state/filesys.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const FileSys& v) {
    j = nlohmann::ordered_json::object();
    field(j, "created", v.created);
}

void from_json(const nlohmann::ordered_json& j, FileSys& v) {
    take(j, "created", v.created);
}

void defaults(FileSys& v) { v = FileSys{}; }

}  // namespace sim
