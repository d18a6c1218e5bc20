// Where a reading comes from: the NVIDIA driver, the display adapters, the power manager's processor
// records and five performance counters kept open for the life of the process. The process-wide
// Sensors asks the seam; tests build their own from fakes.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/mon/derive.h"
#include "app/src/mon/sample.h"
#include "platform/os/pdh.h"
#include "platform/os/processor.h"

namespace mon {

// The counter calls (os::pdh by default).
struct Pdh {
    std::function<std::uint32_t(os::pdh::Query&)> open;
    std::function<std::uint32_t(os::pdh::Query, std::string_view, os::pdh::Counter&)> add;
    std::function<std::uint32_t(os::pdh::Query)> collect;
    std::function<os::pdh::Reading(os::pdh::Counter, std::uint32_t)> value;
    std::function<std::uint32_t(os::pdh::Counter, std::uint32_t, std::vector<os::pdh::Item>&)> array;
    static Pdh system();
};

// A monotonic clock and a sleep (the steady clock and the thread's sleep by default).
struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> sleep;
    static Clock system();
};

// The five counters, in the order they are added.
inline constexpr std::string_view counter_paths[5] = {
    "\\Processor Information(_Total)\\% Processor Performance",
    "\\Processor Information(_Total)\\Processor Frequency",
    "\\Processor Information(_Total)\\% Performance Limit",
    "\\Processor(_Total)\\% Processor Time",
    "\\Thermal Zone Information(*)\\Temperature",
};
inline constexpr auto collect_gap = std::chrono::milliseconds(250);

// One counter as a double (not capped at 100): valid only when the call succeeds and the counter's
// status is valid or new data; a null counter is invalid.
CounterValue counter_value(const Pdh& pdh, os::pdh::Counter c);

// The counter query: opened at the first reading whose open succeeds (tried again on every reading
// until then), never closed; collections at least 250 ms apart, the wait taken under the lock.
class Counters {
public:
    struct Values {
        CounterReadings cpu;
        std::optional<float> zone_c;
    };
    Counters(Pdh pdh, Clock clock) : pdh_(std::move(pdh)), clock_(std::move(clock)) {}
    // Nothing while the query cannot be opened.
    std::optional<Values> read();

private:
    std::mutex mu_;
    Pdh pdh_;
    Clock clock_;
    bool opened_ = false;
    os::pdh::Query query_ = 0;
    os::pdh::Counter counters_[5] = {};
    std::chrono::steady_clock::time_point last_{};
};

struct Sources {
    std::function<void*(std::uint32_t)> nvapi;                 // the driver's nvapi_QueryInterface
    std::function<std::optional<std::u16string>(std::uint32_t)> adapter;  // EnumDisplayDevicesW
    std::function<std::uint32_t()> cpu_count;                  // GetSystemInfo
    std::function<std::optional<std::vector<os::cpu::PowerInfo>>(std::uint32_t)> power;
    Pdh pdh;
    Clock clock;
    static Sources system();
};

// The NVIDIA cards through the driver's functions (none when it does not enumerate any).
std::vector<GpuSample> nvidia_cards(const std::function<void*(std::uint32_t)>& query);

class Sensors {
public:
    explicit Sensors(Sources s);
    // One reading (not added to the history).
    Sample read();

    // The driver's entry point once it initialised, and the adapter names: made on first use.
    bool nvapi_ready();
    const std::vector<std::string>& display_adapters();

private:
    Sources src_;
    std::once_flag nv_once_, ad_once_;
    bool nv_ready_ = false;
    std::vector<std::string> adapters_;
    Counters counters_;
};

// The process-wide sensors.
Sensors& sensors();

}  // namespace mon
