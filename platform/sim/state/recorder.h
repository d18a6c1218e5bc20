// Simulated PC: how the stand-in PresentMon behaves when the benchmark starts it (the model of the
// frames it writes or the capture it replays, its run time, a hang, its exit code).
#pragma once
#include <nlohmann/json.hpp>

#include "platform/standin/presentmon_model.h"

namespace sim {

using Recorder = standin::Settings;

// The built-in gaming PC: steady frames at 240 per second, written at once.
void defaults(Recorder& v);

}  // namespace sim
