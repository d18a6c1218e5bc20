// What the raw readings mean: the rules that turn driver records, adapter names, power records and
// counter values into the fields of a Sample. Pure functions, no Windows calls.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/mon/nvapi_records.h"
#include "app/src/mon/sample.h"
#include "platform/os/pdh.h"
#include "platform/os/processor.h"

namespace mon {

// NVIDIA cards.
// The card's name from the driver's name bytes (up to the first NUL), or nothing when the call failed.
std::string card_name(std::optional<std::string_view> raw);
// The GPU core temperature of a thermal record the driver filled: the first of up to three sensors
// whose target is the GPU, else sensor 0; kept only within 1..130.
std::optional<std::int32_t> card_temperature(const nv::ThermalSettings& t);
// The graphics domain of a clock record in MHz, when it is present and not 0.
std::optional<std::uint32_t> graphics_clock(const nv::ClockFrequencies& f);
// One text per known slow-down bit, in bit order.
std::vector<std::string_view> throttle_texts(std::uint32_t bits);
// The graphics engine's load from a performance-state record, at most 100.
std::optional<std::uint8_t> card_load(const nv::PstatesInfo& p);

// Display adapters.
inline constexpr std::string_view nvidia_driver_note =
    "NVIDIA's driver did not share readings. Updating the driver usually fixes this.";
inline constexpr std::string_view other_card_note =
    "Korvelin can only read NVIDIA temperatures without extra software. AMD Software: Adrenalin shows yours "
    "under Performance, and Intel Graphics Software shows Intel's.";
// The adapter names worth showing, in order: not empty, without "Basic", "Virtual" or "Remote", no repeats.
std::vector<std::string> keep_adapters(const std::vector<std::string>& names);
// Appends a row without readings for each adapter: NVIDIA ones only while `gpus` is still empty.
void add_adapters(std::vector<GpuSample>& gpus, const std::vector<std::string>& adapters);

// Processor power information reduced over the processors (0s when the call failed).
struct PowerSummary {
    std::uint32_t max_mhz = 0;      // the largest rated speed
    std::uint32_t current_mhz = 0;  // the average current speed
    std::uint32_t limit_mhz = 0;    // the smallest non-zero limit
};
PowerSummary reduce_power(const std::optional<std::vector<os::cpu::PowerInfo>>& records, std::uint32_t n);

// One counter's value; invalid when it could not be read.
struct CounterValue {
    bool valid = false;
    double value = 0;
};
// The four processor counters of one collection.
struct CounterReadings {
    CounterValue performance;  // % Processor Performance
    CounterValue frequency;    // Processor Frequency
    CounterValue limit;        // % Performance Limit
    CounterValue busy;         // % Processor Time
};
// The processor values from the counters and the power information; without counters (no query)
// only the power information counts. temp_c is left to the thermal zones.
CpuSample cpu_values(const std::optional<CounterReadings>& counters, const PowerSummary& power);
// The highest thermal zone in C from their kelvin values (5..125 kept, one decimal).
std::optional<float> zone_temperature(const std::vector<os::pdh::Item>& items);

// A double as u32: truncated, NaN and negatives 0, clamped at the top.
std::uint32_t to_u32(double v);

}  // namespace mon
