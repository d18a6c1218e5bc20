/*
 * Resets the recorder settings to a default-constructed value, dropping earlier changes.
 */
#include "platform/sim/state/recorder.h"

namespace sim {

void defaults(Recorder& v) { v = Recorder{}; }

}  // namespace sim
