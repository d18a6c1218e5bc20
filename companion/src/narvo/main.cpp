// Process entry of Narvo.exe (Windows) and of its Linux rehearsal over the simulated PC.
#include <span>

#include "companion/src/narvo/app.h"
#include "platform/os/env.h"
#ifndef _WIN32
#include "lib/config/config.h"
#include "platform/sim/machine.h"
#include "platform/sim/session.h"
#endif

int main(int argc, char** argv) {
    os::system_dlls_only();  // before anything loads a DLL
#ifndef _WIN32
    // the simulated PC the main program keeps in the data folder, and the environment it gives its
    // children
    sim::attach(config::dir() / "sim-machine.json");
    sim::export_environment();
#endif
    auto args = os::args(argc, argv);
    return win::run(std::span<const std::string>(args).subspan(args.empty() ? 0 : 1));
}
