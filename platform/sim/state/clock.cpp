/*
 * Writes and reads the simulated clocks as JSON and sets their built-in values.
 */
#include "platform/sim/state/clock.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimDate, year, month, day)

SIM_JSON(Clock, uptime_ms, now, today)

void defaults(Clock& v) {
    // 55 hours and about 20.6 minutes: 199,234,567 ms.
    v.uptime_ms = (2ull * 24 + 7) * 3600 * 1000 + 1234567;
    v.now.reset();
    v.today.reset();
}

}  // namespace sim
