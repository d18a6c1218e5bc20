// Simulated PC: processor, memory and graphics sensors that move over time
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/card.h"

namespace sim {

// The processor as the power manager and the performance counters see it.
struct SimCpu {
    std::uint32_t cores = 16;         // logical processors (GetSystemInfo)
    std::uint32_t max_mhz = 3800;     // power information: rated speed of every core
    std::uint32_t current_mhz = 3800; // power information: current speed of every core
    std::uint32_t limit_mhz = 3800;   // power information: speed limit of every core
    bool power_fails = false;         // CallNtPowerInformation fails
    // The five counters; nothing: the counter has no valid value
    std::optional<double> performance = 112;  // "% Processor Performance"
    std::optional<double> frequency = 3800;   // "Processor Frequency" (MHz)
    std::optional<double> perf_limit = 100;   // "% Performance Limit"
    std::optional<double> busy = 6;           // "% Processor Time"
    std::vector<double> zones_k = {313.15};   // "Thermal Zone Information(*)\Temperature", kelvin
};

// One NVIDIA card as its driver reports it.
struct SimGpu {
    std::string name = card::name;                         // NvAPI_GPU_GetFullName
    std::optional<std::int32_t> temp_c = 38;              // nothing: the thermal call fails
    std::uint32_t target = 1;                             // the sensor's target (1: the GPU)
    std::uint32_t clock_mhz = 210;                        // current graphics clock
    std::uint32_t base_mhz = 1980;
    std::uint32_t boost_mhz = 2475;                       // 0: the driver gives no boost clock
    std::optional<std::uint32_t> load = 1;                // graphics engine load; nothing: not reported
    std::uint32_t perf_bits = 0;                          // NvAPI_GPU_GetPerfDecreaseInfo
};

struct Sensors {
    // true: the values follow a repeating play session (desktop, a game with a heat episode, desktop),
    // the stored ones being the quiet desktop; false: exactly the stored values (tests)
    bool moving = true;
    std::optional<double> at;  // a fixed moment of the session in seconds (tests); nothing: the wall clock
    SimCpu cpu;
    std::vector<SimGpu> gpus;           // the NVIDIA cards the driver enumerates (with nvidia.installed)
    std::int32_t nvapi_init = 0;        // NvAPI_Initialize's status
    std::vector<std::string> adapters;  // display adapters (EnumDisplayDevicesW DeviceString), in order
    bool pdh_fails = false;             // PdhOpenQueryW fails
    std::vector<std::string> pdh_missing;  // English counter paths whose add fails
};

// The sensors at a moment (seconds on any steady scale): the stored values, moved along the session
// when `moving` is set.
Sensors sensors_at(const Sensors& s, double seconds);
inline constexpr double session_seconds = 240;  // one round of the play session

void to_json(nlohmann::ordered_json& j, const Sensors& v);
void from_json(const nlohmann::ordered_json& j, Sensors& v);
// The built-in gaming PC's sensors.
void defaults(Sensors& v);

}  // namespace sim
