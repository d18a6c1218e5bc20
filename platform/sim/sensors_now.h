// The simulated PC's sensors at this moment (the wall clock, shared by every process of the PC).
#pragma once
#include "platform/sim/state/sensors.h"

namespace sim {

double sensor_clock();  // seconds since 1970
Sensors sensors_now();

}  // namespace sim
