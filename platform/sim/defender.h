// Microsoft Defender on the simulated PC: its service and its command-line scanner.
#pragma once
#include <cstdint>

#include "platform/os/process.h"

namespace sim {

// MpCmdRun.exe: "-Scan -ScanType 1" takes the Defender facility's scan time and gives its exit code.
std::uint32_t defender_scanner(const os::proc::Launch& l);

}  // namespace sim
