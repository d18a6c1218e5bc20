/*
 * Thin adapters between the page's commands and the monitor's functions, turning readings into
 * JSON and passing tool and scan answers through.
 */
#include "app/src/mon/commands.h"

#include "app/src/mon/defender.h"
#include "app/src/mon/procs.h"
#include "app/src/mon/sample.h"
#include "app/src/mon/tools.h"
#include "app/src/mon/verdicts.h"

namespace mon::commands {

cmd::Answer mon_now(const cmd::Args&) { return to_json(sample()); }

cmd::Answer mon_checks(const cmd::Args&) { return diag::to_json(checks(recent_readings())); }

cmd::Answer mon_procs(const cmd::Args&) { return to_json(process_table()); }

cmd::Answer mon_resmon(const cmd::Args&) { return start_resmon(os::system_directory, system_shell()); }

cmd::Answer open_tool(const cmd::Args& a) {
    auto id = a.text("id");
    return start_tool(id, os::system_directory, system_shell());
}

// The qualified name picks the scan itself, not this command; run_scan calls it only if no other
// scan is running.
cmd::Answer defender_scan(const cmd::Args&) { return run_scan(mon::defender_scan); }

}  // namespace mon::commands
