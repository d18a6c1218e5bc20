#include "platform/sim/state/sensors.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimCpu, cores, max_mhz, current_mhz, limit_mhz, power_fails, performance, frequency, perf_limit, busy, zones_k)
SIM_JSON(SimGpu, name, temp_c, target, clock_mhz, base_mhz, boost_mhz, load, perf_bits)
SIM_JSON(Sensors, moving, at, cpu, gpus, nvapi_init, adapters, pdh_fails, pdh_missing)

void defaults(Sensors& v) {
    v = Sensors{};
    v.gpus = {SimGpu{}};
    // the card's own adapter (hidden while the driver reports it) and Windows' remote adapter (skipped)
    v.adapters = {"NVIDIA GeForce RTX 4070 SUPER", "Microsoft Remote Display Adapter"};
}

namespace {

double ramp(double t, double from, double to) { return std::clamp((t - from) / (to - from), 0.0, 1.0); }

// 0 before `start`, rising smoothly to 1 at `peak`, back to 0 at `end`.
double bump(double t, double start, double peak, double end) {
    if (t <= start || t >= end) return 0;
    double x = t < peak ? (t - start) / (peak - start) : (end - t) / (end - peak);
    return 0.5 - 0.5 * std::cos(x * 3.14159265358979);
}

}  // namespace

// The session: 45 s at the desktop, a game loading until 60 s and played until 200 s (with a heat
// episode from 140 s to 180 s in which the card and the processor slow down), then the desktop again.
Sensors sensors_at(const Sensors& s, double seconds) {
    if (!s.moving) return s;
    Sensors out = s;
    double t = std::fmod(std::max(seconds, 0.0), session_seconds);
    double wobble = std::sin(seconds * 0.9), wobble2 = std::sin(seconds * 0.37 + 1.3);
    double play = ramp(t, 45, 60) * (1 - ramp(t, 200, 205));  // how much the game loads the PC
    // heat builds up while playing and drains after it (first-order, in closed form)
    double warm = t < 60 ? 0 : t < 200 ? 1 - std::exp(-(t - 60) / 40) : (1 - std::exp(-140.0 / 40)) * std::exp(-(t - 200) / 25);
    double episode = bump(t, 140, 160, 180);
    bool slowing = t >= 148 && t < 172;

    auto& c = out.cpu;
    if (c.busy) *c.busy = std::clamp(*c.busy + play * (42 + 6 * wobble) + 2 * std::abs(wobble2), 0.0, 100.0);
    if (c.performance) *c.performance = *c.performance + play * 6 * wobble2 - episode * 34;
    if (c.perf_limit) *c.perf_limit = *c.perf_limit - episode * 28;
    c.current_mhz = std::uint32_t(c.current_mhz * (1 - 0.25 * episode));
    if (slowing) c.limit_mhz = std::uint32_t(c.limit_mhz * 0.78);
    for (auto& z : c.zones_k) z += warm * 22 + episode * 9 + 0.6 * wobble2;

    for (auto& g : out.gpus) {
        if (g.temp_c) *g.temp_c = std::int32_t(std::lround(*g.temp_c + warm * 36 + episode * 12 + 1.2 * wobble));
        if (play > 0.5) {
            g.clock_mhz = std::uint32_t(std::lround(g.boost_mhz * 1.07 - episode * 380 + 15 * wobble2));
            if (g.load) *g.load = std::uint32_t(std::lround(std::clamp(94 + 4 * wobble, 0.0, 100.0)));
        } else if (g.load) {
            *g.load = std::uint32_t(std::lround(*g.load + play * 80 + std::abs(wobble2) * 2));
        }
        if (slowing) g.perf_bits |= 0x1 | 0x2;  // too hot, and at its power limit
    }
    return out;
}

}  // namespace sim
