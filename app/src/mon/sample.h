// One live reading of the PC (processor speed, load and limit, a motherboard temperature, and every
// graphics card with its temperature, clocks, load and slow-down reasons), the history of the last
// 150 readings that the temperature verdicts summarise, and the JSON the page draws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mon {

struct CpuSample {
    std::uint32_t mhz = 0;      // current effective speed (0 when nothing could be read)
    std::uint32_t max_mhz = 0;  // rated speed (0 when unknown)
    std::uint8_t load = 0;      // processor time, percent
    std::optional<std::uint8_t> limit;  // Windows' performance limit, percent
    bool throttled = false;     // the processor is being held back
    std::optional<float> temp_c;  // highest thermal zone, one decimal
};

struct GpuSample {
    std::string name;
    std::string_view vendor;  // "NVIDIA", "AMD", "Intel" or "Other"
    std::optional<std::int32_t> temp_c;
    std::optional<std::uint32_t> clock_mhz;
    std::optional<std::uint32_t> max_clock_mhz;
    std::optional<std::uint8_t> load;
    std::vector<std::string_view> throttle_reasons;
    std::optional<std::string_view> note;  // shown instead of readings
    std::uint32_t throttle_bits = 0;       // kept for the verdicts, not sent to the page
};

inline constexpr std::string_view cpu_temp_note = "Motherboard sensor. It may differ from the processor's own temperature.";

struct Sample {
    CpuSample cpu;
    std::vector<GpuSample> gpus;  // NVIDIA cards first, then the other display adapters
    std::string_view cpu_temp_note = mon::cpu_temp_note;
};

// The answer of mon_now: {"cpu":{...},"gpus":[...],"cpu_temp_note":...}.
nlohmann::ordered_json to_json(const Sample& s);

// The last readings, oldest first, behind their own lock.
class History {
public:
    static constexpr std::size_t limit = 150;
    void add(Sample s);
    std::vector<Sample> copy() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();

private:
    mutable std::mutex mu_;
    std::deque<Sample> list_;
};

// The process-wide history.
History& history();

// Takes one reading with the process-wide sensors, appends a copy to the history and returns it.
Sample sample();

}  // namespace mon
