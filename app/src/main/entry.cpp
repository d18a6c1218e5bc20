// Process entry of Korvelin.exe (Windows) and of the Linux rehearsal over the simulated PC.
#include "app/src/main/shell.h"
#include "platform/os/env.h"
#ifndef _WIN32
#include "lib/config/config.h"
#include "platform/sim/machine.h"
#include "platform/sim/session.h"
#endif

int main(int argc, char** argv) {
    // before anything loads a DLL: the system ones come from the system folder only, also when this
    // program runs elevated
    os::system_dlls_only();
#ifndef _WIN32
    // the Linux program runs against the simulated PC kept in the data folder, with the environment and
    // the cluttered drive a Windows program would find
    bool fresh = sim::attach(config::dir() / "sim-machine.json");
    sim::export_environment();
    if (fresh) sim::furnish_drive();
#endif
    return shell::main(argc, argv);
}
