// System sounds on the simulated PC: each one asked for is written down in the machine.
#include "platform/os/sound.h"
#include "platform/sim/machine.h"

namespace os::sound {

bool play_alias(std::string_view alias) {
    return sim::write([&](sim::Machine& m) {
        if (m.sounds.fail) return false;
        m.sounds.played.emplace_back(alias);
        return true;
    });
}

}  // namespace os::sound
