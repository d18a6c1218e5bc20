/*
 * Converts the desktop and its windows to and from JSON, keeping their Z order.
 */
#include "platform/sim/state/desktop.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Window, id, cls, title, pid, visible, close_on_wm_close, received, x, y, w, h, minimised, style, ex_style, live)

SIM_JSON(Desktop, windows, next_id, foreground)

}  // namespace sim
