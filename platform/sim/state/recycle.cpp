#include "platform/sim/state/recycle.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Recycled, name, size, stuck)

void to_json(nlohmann::ordered_json& j, const Recycle& v) {
    j = nlohmann::ordered_json::object();
    field(j, "items", v.items);
    field(j, "query_fails", v.query_fails);
    field(j, "emptied", v.emptied);
}

void from_json(const nlohmann::ordered_json& j, Recycle& v) {
    take(j, "items", v.items);
    take(j, "query_fails", v.query_fails);
    take(j, "emptied", v.emptied);
}

void defaults(Recycle& v) {
    v = Recycle{};
    v.items = {
        {"C:\\Users\\Player\\Downloads\\old-driver-setup.exe", 734003200, false},
        {"C:\\Users\\Player\\Videos\\clip-2024-03-02.mp4", 1288490188, false},
        {"C:\\Users\\Player\\Documents\\notes.txt", 4096, false},
    };
}

}  // namespace sim
