// Faults the program does not handle itself (an access violation, an illegal instruction): on Windows
// the process's unhandled-exception filter hands them to the crash note before the process ends.
#pragma once

namespace os {

// `note` gets a description such as "unhandled exception 0xC0000005 at Korvelin.exe+0x1a2b" and must
// not return. The Linux build has no such filter (faults end the rehearsal as the system reports them).
void on_unhandled_fault(void (*note)(const char* description));

}  // namespace os
