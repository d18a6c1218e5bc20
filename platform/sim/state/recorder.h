// Simulated PC: how the stand-in PresentMon behaves when the benchmark starts it (the model of the
// frames it writes or the capture it replays, its run time, a hang, its exit code).
#pragma once
#include <nlohmann/json.hpp>

#include "platform/standin/presentmon_model.h"

namespace sim {

// Its JSON is the stand-in's own; the built-in gaming PC's is the default one: steady frames at 240 per
// second, written at once.
using Recorder = standin::Settings;

}  // namespace sim
