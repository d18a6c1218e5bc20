/*
 * Gathers one reading from the graphics driver, the display adapter list, the power records and
 * the performance counters. Sensors::read combines them, and a source that fails leaves its values
 * out without stopping the rest. The driver's start-up and the adapter list are done once and
 * remembered, while the counter query stays open between readings because its rates need an
 * earlier collection to compare with.
 */
#include "app/src/mon/sensors.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "app/src/text/text.h"
#include "platform/os/display_devices.h"
#include "platform/os/nvapi.h"

namespace mon {

// Filled by position, so the order must match the members of the struct. The same holds for Clock
// and Sources below.
Pdh Pdh::system() {
    return {os::pdh::open_query, os::pdh::add_english_counter, os::pdh::collect, os::pdh::formatted,
            os::pdh::formatted_array};
}

Clock Clock::system() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); }};
}

Sources Sources::system() {
    return {os::nvapi::query, os::display::adapter_string, os::cpu::count, os::cpu::power_information, Pdh::system(),
            Clock::system()};
}

CounterValue counter_value(const Pdh& pdh, os::pdh::Counter c) {
    if (c == 0) return {};
    // Without the no-cap flag, values would stop at 100, yet processor performance can go above
    // that when the processor boosts.
    auto r = pdh.value(c, os::pdh::fmt_double | os::pdh::fmt_nocap100);
    if (r.status != 0 || (r.cstatus != os::pdh::cstatus_valid && r.cstatus != os::pdh::cstatus_new)) return {};
    return {true, r.value};
}

std::optional<Counters::Values> Counters::read() {
    std::lock_guard lock(mu_);
    if (!opened_) {
        os::pdh::Query q = 0;
        if (pdh_.open(q) != 0) return std::nullopt;
        opened_ = true;
        query_ = q;
        for (std::size_t i = 0; i < 5; ++i) {
            os::pdh::Counter c = 0;
            // A counter that cannot be added is stored as 0, which counter_value reports as
            // invalid, so the other counters still work.
            counters_[i] = pdh_.add(query_, counter_paths[i], c) == 0 ? c : 0;
        }
        // This first collection is only a baseline. The wait below then applies to the first
        // reading as well, giving the rate counters two points to work from.
        last_ = clock_.now();
        (void)pdh_.collect(query_);
    }
    auto since = clock_.now() - last_;
    // If 100 ms have passed since the last collection, it sleeps for the remaining 150.
    if (since < collect_gap) clock_.sleep(collect_gap - since);
    (void)pdh_.collect(query_);
    last_ = clock_.now();
    Values v;
    v.cpu = {counter_value(pdh_, counters_[0]), counter_value(pdh_, counters_[1]), counter_value(pdh_, counters_[2]),
             counter_value(pdh_, counters_[3])};
    // The thermal zone path has a wildcard, so it yields a list of items rather than a single
    // value.
    if (counters_[4] != 0) {
        std::vector<os::pdh::Item> items;
        if (pdh_.array(counters_[4], os::pdh::fmt_double, items) == 0) v.zone_c = zone_temperature(items);
    }
    return v;
}

std::vector<GpuSample> nvidia_cards(const std::function<void*(std::uint32_t)>& query) {
    std::vector<GpuSample> out;
    // Functions are fetched from the driver by id and may be null. Without this one there are no
    // cards; without one of those fetched later, only its own fields stay unset.
    auto enumerate = reinterpret_cast<nv::EnumPhysicalGpusFn>(query(nv::id_enum_physical_gpus));
    if (!enumerate) return out;
    nv::Gpu handles[nv::max_gpus] = {};
    std::uint32_t count = 0;
    if (enumerate(handles, &count) != 0) return out;
    auto full_name = reinterpret_cast<nv::FullNameFn>(query(nv::id_full_name));
    auto thermal = reinterpret_cast<nv::ThermalSettingsFn>(query(nv::id_thermal_settings));
    auto clocks = reinterpret_cast<nv::AllClockFrequenciesFn>(query(nv::id_all_clock_frequencies));
    auto decrease = reinterpret_cast<nv::PerfDecreaseInfoFn>(query(nv::id_perf_decrease_info));
    auto pstates = reinterpret_cast<nv::DynamicPstatesInfoExFn>(query(nv::id_dynamic_pstates_info_ex));
    auto clock_of = [&](nv::Gpu h, std::uint32_t type) -> std::optional<std::uint32_t> {
        nv::ClockFrequencies f{};
        // The driver reads the version field to learn which structure layout it was handed, so it
        // must be set before the call.
        f.version = nv::version_of<nv::ClockFrequencies>(3);
        f.type = type & 0xF;
        if (clocks(h, &f) != 0) return std::nullopt;
        return graphics_clock(f);
    };
    // The count comes from the driver, so it is held to the size of the handle array.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, nv::max_gpus); ++i) {
        nv::Gpu h = handles[i];
        GpuSample g;
        g.vendor = "NVIDIA";
        std::optional<std::string_view> raw;
        char name[64] = {};
        // strnlen stops at the end of the array even if the name has no terminator.
        if (full_name && full_name(h, name) == 0) raw = std::string_view(name, strnlen(name, sizeof name));
        g.name = card_name(raw);
        if (thermal) {
            nv::ThermalSettings t{};
            t.version = nv::version_of<nv::ThermalSettings>(2);
            if (thermal(h, nv::all_sensors, &t) == 0) g.temp_c = card_temperature(t);
        }
        if (clocks) {
            g.clock_mhz = clock_of(h, nv::clock_current);
            g.max_clock_mhz = clock_of(h, nv::clock_boost);
            // Falls back to the base clock when no boost clock is reported.
            if (!g.max_clock_mhz) g.max_clock_mhz = clock_of(h, nv::clock_base);
        }
        if (decrease) {
            std::uint32_t bits = 0;
            if (decrease(h, &bits) == 0) {
                g.throttle_bits = bits;
                g.throttle_reasons = throttle_texts(bits);
            }
        }
        if (pstates) {
            nv::PstatesInfo p{};
            p.version = nv::version_of<nv::PstatesInfo>(1);
            if (pstates(h, &p) == 0) g.load = card_load(p);
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Uses src_ rather than s, which has been moved from. This relies on src_ being declared before
// counters_.
Sensors::Sensors(Sources s) : src_(std::move(s)), counters_(src_.pdh, src_.clock) {}

bool Sensors::nvapi_ready() {
    // The outcome is remembered either way, so a driver that fails to initialise is not tried
    // again.
    std::call_once(nv_once_, [&] {
        auto init = reinterpret_cast<nv::InitializeFn>(src_.nvapi(nv::id_initialize));
        nv_ready_ = init && init() == 0;
    });
    return nv_ready_;
}

const std::vector<std::string>& Sensors::display_adapters() {
    std::call_once(ad_once_, [&] {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < 16; ++i) {
            auto s = src_.adapter(i);
            // The first index without an adapter ends the list.
            if (!s) break;
            names.push_back(text::wide_text(s->data(), std::min<std::size_t>(s->size(), 128)));
        }
        adapters_ = keep_adapters(names);
    });
    return adapters_;
}

Sample Sensors::read() {
    Sample s;
    if (nvapi_ready()) s.gpus = nvidia_cards(src_.nvapi);
    // Must follow the NVIDIA cards, because it adds to the list they have already filled.
    add_adapters(s.gpus, display_adapters());

    std::uint32_t n = src_.cpu_count();
    // Keeps the count between 1 and 1024 before it is used to request the power records.
    n = n == 0 ? 1 : std::min<std::uint32_t>(n, 1024);
    auto power = reduce_power(src_.power(n), n);

    // Can wait up to the collection gap. With no counters, the processor values come from the
    // power records alone and the temperature stays unset.
    auto counters = counters_.read();
    s.cpu = cpu_values(counters ? std::optional<CounterReadings>(counters->cpu) : std::nullopt, power);
    if (counters) s.cpu.temp_c = counters->zone_c;
    return s;
}

Sensors& sensors() {
    static auto* s = new Sensors(Sources::system());  // its counter query stays open for the process
    return *s;
}

}  // namespace mon
