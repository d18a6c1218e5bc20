/*
 * Converts hotkey registrations and the presses waiting for them to and from JSON.
 */
#include "platform/sim/state/hotkeys.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(HotkeyReg, pid, queue, id, modifiers, vk, window)
SIM_JSON(KeyPress, modifiers, vk)

SIM_JSON(Hotkeys, registered, pressed)

}  // namespace sim
