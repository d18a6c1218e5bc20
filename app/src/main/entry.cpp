// Process entry of Korvelin.exe (Windows) and of the Linux rehearsal over the simulated PC.
#include "app/src/main/shell.h"
#ifndef _WIN32
#include "lib/config/config.h"
#include "platform/sim/layered.h"
#include "platform/sim/machine.h"
#include "platform/sim/session.h"
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    // the Linux program runs against the simulated PC kept in the data folder, with the environment and
    // the cluttered drive a Windows program would find
    bool fresh = sim::attach(config::dir() / "sim-machine.json");
    sim::export_environment();
    if (fresh) sim::furnish_drive();
    // the opening would play on the simulated PC's screen, which no one sees: without its window the
    // page's `ready` is answered at once and the page enters straight away
    sim::layered::Settings opening;
    opening.fail_open = true;
    sim::layered::configure(std::move(opening));
#endif
    return shell::main(argc, argv);
}
