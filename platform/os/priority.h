// How much of the processor this process asks for: a background program runs below normal priority and
// lets Windows slow it down on battery (execution-speed power throttling).
#pragma once

namespace os::proc {

// SetPriorityClass(BELOW_NORMAL_PRIORITY_CLASS); false when it failed.
[[nodiscard]] bool lower_priority();
// SetProcessInformation(ProcessPowerThrottling) with version 1 and the execution-speed bit in both the
// control and the state mask; false when it failed or the system has no such call.
[[nodiscard]] bool throttle_execution_speed();

}  // namespace os::proc
