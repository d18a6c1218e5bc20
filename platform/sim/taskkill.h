// The simulated taskkill.exe: ends the Machine's processes named by /IM (and with /T their children).
#pragma once
#include <cstdint>

#include "platform/os/process.h"

namespace sim {

// taskkill [/F] [/T] /IM image ... : without /F a process ends only when it owns a window that closes
// on WM_CLOSE (the polite request); with /F it ends. Exit code 0 when every named process ended, 128
// when none was found, 1 when some could not be ended, as taskkill answers.
std::uint32_t taskkill(const os::proc::Launch& l);

}  // namespace sim
