// On the simulated PC the stand-in's settings are the machine's (its `recorder`), read from the machine
// file in the data folder the program shares with its child processes.
#include "companion/src/config/config.h"
#include "platform/sim/machine.h"
#include "presentmon_model.h"

namespace standin {

Settings load_settings() {
    sim::attach(config::dir() / "sim-machine.json");
    return sim::read([](const sim::Machine& m) { return m.recorder; });
}

}  // namespace standin
