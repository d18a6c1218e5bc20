// The live monitor's commands: live readings, the temperature verdicts, the busiest programs, the
// Defender scan and Windows' tools.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace mon::commands {

[[nodiscard]] cmd::Answer mon_now(const cmd::Args& a);        // worker: one reading
[[nodiscard]] cmd::Answer mon_checks(const cmd::Args& a);     // worker: the "temps" and "throttle" rows
[[nodiscard]] cmd::Answer mon_procs(const cmd::Args& a);      // worker: about one second
[[nodiscard]] cmd::Answer mon_resmon(const cmd::Args& a);     // sync: starts Resource Monitor
[[nodiscard]] cmd::Answer open_tool(const cmd::Args& a);      // worker: {id}
[[nodiscard]] cmd::Answer defender_scan(const cmd::Args& a);  // blocking pool: "A scan is already running."

}  // namespace mon::commands
