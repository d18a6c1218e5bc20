#include "recorder.h"

namespace sim {

void defaults(Recorder& v) { v = Recorder{}; }

}  // namespace sim
