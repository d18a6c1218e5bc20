// On the simulated PC the stand-in's settings are the machine's (its `recorder`), read from the machine
// file in the data folder that the program pins in KORVELIN_DATA for its child processes.
#include "platform/os/env.h"
#include "platform/sim/machine.h"
#include "platform/standin/presentmon_model.h"

namespace standin {

Settings load_settings() {
    auto data = os::env("KORVELIN_DATA");
    if (!data) return Settings{};
    sim::attach(std::filesystem::path(*data) / "sim-machine.json");
    return sim::read([](const sim::Machine& m) { return m.recorder; });
}

}  // namespace standin
