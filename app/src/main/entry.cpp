// Process entry of Korvelin.exe (Windows) and of the Linux rehearsal over the simulated PC.
#include <cstdio>

#include "../../../companion/src/config/config.h"
#include "../../../companion/src/config/screens.h"
#include "../../../platform/os/env.h"
#include "modes.h"
#ifndef _WIN32
#include "../../../platform/sim/machine.h"
#endif

int main(int argc, char** argv) {
    auto args = os::args(argc, argv);
    auto data = config::dir();
#ifndef _WIN32
    // the Linux program runs against the simulated PC kept in the data folder
    sim::attach(data / "sim-machine.json");
#endif
    // the elevated boost worker (until the full mode table lands here)
    if (args.size() == 3 && args[1] == "--boost-admin") return shell::modes::boost_admin(args[2]);
#ifndef _WIN32
    std::printf("Korvelin 0.4.0 on the simulated PC\ndata folder: %s\n", data.string().c_str());
    for (auto& s : win::screens::list())
        std::printf("screen %s: %dx%d at (%d, %d)%s\n", s.name.c_str(), s.w, s.h, s.x, s.y, s.primary ? ", primary" : "");
#endif
    (void)args;
    return 0;
}
