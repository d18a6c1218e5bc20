// Simulated PC: the registry values the system checkup reads on the built-in gaming PC (hardware
// description, display adapters, startup entries, capture, mouse and Game Bar settings).
#pragma once

namespace sim {

struct Machine;

void checkup_registry(Machine& m);

}  // namespace sim
