// The simulated GPU and sensor functions: the driver's calls for enumerating the cards and reading
// their names, temperatures, clocks, slow-down reasons and load, over the Machine's sensors.
#include <cstring>

#include "platform/os/nvapi.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"
#include "platform/sim/sensors_now.h"

namespace sim {

namespace {

// The driver's records, laid out as the driver fills them (version word: size | version << 16).
struct ThermalSensor {
    std::int32_t controller, default_min, default_max, current, target;
};
struct ThermalSettings {
    std::uint32_t version, count;
    ThermalSensor sensor[3];
};
struct ClockDomain {
    std::uint32_t present;  // bit 0
    std::uint32_t khz;
};
struct ClockFrequencies {
    std::uint32_t version;
    std::uint32_t type;  // bits 0-3: 0 current, 1 base, 2 boost
    ClockDomain domain[32];
};
struct Utilization {
    std::uint32_t present;  // bit 0
    std::uint32_t percent;
};
struct PstatesInfo {
    std::uint32_t version;
    std::uint32_t flags;  // bit 0: dynamic performance states enabled
    Utilization domain[8];
};
static_assert(sizeof(ThermalSettings) == 68 && sizeof(ClockFrequencies) == 264 && sizeof(PstatesInfo) == 72);

constexpr std::int32_t ok = 0, error = -1, invalid_argument = -5, no_device = -6, bad_version = -9;
constexpr std::uint32_t version(std::size_t size, std::uint32_t v) { return std::uint32_t(size) | (v << 16); }

using Handle = void*;

// Handles are 1-based card numbers; a handle of another value is refused.
std::optional<SimGpu> card(Handle h) {
    auto i = reinterpret_cast<std::uintptr_t>(h);
    auto s = sensors_now();
    if (i == 0 || i > s.gpus.size()) return std::nullopt;
    return s.gpus[i - 1];
}

std::int32_t enum_physical_gpus(Handle* handles, std::uint32_t* count) {
    if (!handles || !count) return invalid_argument;
    auto n = read([](const Machine& m) { return m.sensors.gpus.size(); });
    if (n == 0) return no_device;
    n = std::min<std::size_t>(n, 64);
    for (std::size_t i = 0; i < n; ++i) handles[i] = reinterpret_cast<Handle>(i + 1);
    *count = std::uint32_t(n);
    return ok;
}

std::int32_t get_full_name(Handle h, char* name) {
    auto g = card(h);
    if (!g || !name) return invalid_argument;
    std::memset(name, 0, 64);
    std::memcpy(name, g->name.data(), std::min<std::size_t>(g->name.size(), 63));
    return ok;
}

std::int32_t get_thermal_settings(Handle h, std::uint32_t index, ThermalSettings* t) {
    auto g = card(h);
    if (!g || !t) return invalid_argument;
    if (t->version != version(sizeof *t, 2)) return bad_version;
    if (index != 15 || !g->temp_c) return error;
    t->count = 1;
    t->sensor[0] = {1, -256, 127, *g->temp_c, std::int32_t(g->target)};
    return ok;
}

std::int32_t get_all_clock_frequencies(Handle h, ClockFrequencies* f) {
    auto g = card(h);
    if (!g || !f) return invalid_argument;
    if (f->version != version(sizeof *f, 3)) return bad_version;
    std::uint32_t mhz = 0;
    switch (f->type & 0xF) {
        case 0: mhz = g->clock_mhz; break;
        case 1: mhz = g->base_mhz; break;
        case 2: mhz = g->boost_mhz; break;
        default: return invalid_argument;
    }
    for (auto& d : f->domain) d = {0, 0};
    f->domain[0] = {mhz ? 1u : 0u, mhz * 1000};
    f->domain[4] = {1, 10501000};  // the memory clock, which the readings ignore
    return ok;
}

std::int32_t get_perf_decrease_info(Handle h, std::uint32_t* bits) {
    auto g = card(h);
    if (!g || !bits) return invalid_argument;
    *bits = g->perf_bits;
    return ok;
}

std::int32_t get_dynamic_pstates_info_ex(Handle h, PstatesInfo* p) {
    auto g = card(h);
    if (!g || !p) return invalid_argument;
    if (p->version != version(sizeof *p, 1)) return bad_version;
    if (!g->load) return error;
    p->flags = 1;
    for (auto& d : p->domain) d = {0, 0};
    p->domain[0] = {1, *g->load};
    p->domain[1] = {1, *g->load / 3};  // the frame buffer
    return ok;
}

}  // namespace

void* nvapi_gpu_function(std::uint32_t which) {
    using os::nvapi::id;
    // NvAPI_Initialize is the settings family's (nvapi_drs.cpp), which also answers sensors.nvapi_init
    switch (which) {
        case id("NvAPI_EnumPhysicalGPUs"): return reinterpret_cast<void*>(&enum_physical_gpus);
        case id("NvAPI_GPU_GetFullName"): return reinterpret_cast<void*>(&get_full_name);
        case id("NvAPI_GPU_GetThermalSettings"): return reinterpret_cast<void*>(&get_thermal_settings);
        case id("NvAPI_GPU_GetAllClockFrequencies"): return reinterpret_cast<void*>(&get_all_clock_frequencies);
        case id("NvAPI_GPU_GetPerfDecreaseInfo"): return reinterpret_cast<void*>(&get_perf_decrease_info);
        case id("NvAPI_GPU_GetDynamicPstatesInfoEx"): return reinterpret_cast<void*>(&get_dynamic_pstates_info_ex);
        default: return nullptr;
    }
}

}  // namespace sim
