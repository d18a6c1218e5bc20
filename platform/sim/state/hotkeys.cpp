#include "platform/sim/state/hotkeys.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(HotkeyReg, pid, queue, id, modifiers, vk, window)
SIM_JSON(KeyPress, modifiers, vk)

void to_json(nlohmann::ordered_json& j, const Hotkeys& v) {
    j = nlohmann::ordered_json::object();
    field(j, "registered", v.registered);
    field(j, "pressed", v.pressed);
}

void from_json(const nlohmann::ordered_json& j, Hotkeys& v) {
    take(j, "registered", v.registered);
    take(j, "pressed", v.pressed);
}

void defaults(Hotkeys& v) { (void)v; }

}  // namespace sim
