/*
 * Plays a launch of the companion by editing the simulated desktop's window list.
 */
#include "platform/sim/narvo_tool.h"

#include <algorithm>

#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace sim {

std::uint32_t narvo_tool(const os::proc::Launch& l) {
    auto has = [&](std::string_view a) { return std::find(l.args.begin(), l.args.end(), a) != l.args.end(); };
    if (!has("--start") && !has("--try")) return 0;
    // Search and insert share one write(), so two launches at once cannot both find no window and
    // each open one.
    write([](Machine& m) {
        for (auto& w : m.desktop.windows)
            if (os::iequals_ascii(w.cls, "KorvelinNarvo")) return;  // handed to the running companion
        Window w;
        w.id = m.desktop.next_id++;
        w.cls = "KorvelinNarvo";
        w.visible = false;
        w.close_on_wm_close = true;
        m.desktop.windows.insert(m.desktop.windows.begin(), std::move(w));
    });
    return 0;
}

}  // namespace sim
