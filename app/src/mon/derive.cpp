/*
 * Turns raw driver, adapter, power and counter readings into the values the monitor shows. Missing
 * or implausible input becomes an empty optional, a zero or a skipped entry, so callers need no
 * error path. For the processor, reduce_power first condenses the per-processor records, and
 * cpu_values then prefers the counters and falls back on that summary field by field. Nothing is
 * kept between calls.
 */
#include "app/src/mon/derive.h"

#include <algorithm>
#include <cmath>

#include "app/src/text/text.h"

namespace mon {

std::string card_name(std::optional<std::string_view> raw) {
    std::string name = raw ? text::trim(text::lossy(*raw)) : std::string();
    if (name.empty()) return "NVIDIA graphics";
    if (name.starts_with("NVIDIA")) return name;
    return "NVIDIA " + name;
}

std::optional<std::int32_t> card_temperature(const nv::ThermalSettings& t) {
    if (t.count == 0) return std::nullopt;
    // The record has room for three sensors, so a larger count must not carry the loop past the
    // array.
    std::size_t n = std::min<std::uint32_t>(t.count, 3);
    const nv::ThermalSensor* pick = &t.sensor[0];
    for (std::size_t i = 0; i < n; ++i)
        if (t.sensor[i].target == nv::target_gpu) {
            pick = &t.sensor[i];
            break;
        }
    if (pick->current_c < 1 || pick->current_c > 130) return std::nullopt;
    return pick->current_c;
}

std::optional<std::uint32_t> graphics_clock(const nv::ClockFrequencies& f) {
    auto& d = f.domain[0];
    if (!(d.flags & 1) || d.khz == 0) return std::nullopt;
    // Whole megahertz, the rest cut off: 1905500 kHz gives 1905.
    return d.khz / 1000;
}

std::vector<std::string_view> throttle_texts(std::uint32_t bits) {
    static constexpr struct {
        std::uint32_t bit;
        std::string_view text;
    } reasons[] = {
        {0x1, "Too hot: slowing down to cool off"},
        {0x2, "At its power limit (normal at full load)"},
        {0x4, "Running on battery"},
        {0x8, "Held back by an app or setting"},
        {0x10, "A power cable to the card is missing or loose"},
        {0x80000000u, "Slowing down for a reason the driver did not give"},
    };
    std::vector<std::string_view> out;
    // Bits combine, so 0x3 yields the heat and the power-limit texts; a bit outside the table adds
    // nothing.
    for (auto& r : reasons)
        if (bits & r.bit) out.push_back(r.text);
    return out;
}

std::optional<std::uint8_t> card_load(const nv::PstatesInfo& p) {
    if (!(p.flags & 1) || !(p.domain[0].flags & 1)) return std::nullopt;
    return std::uint8_t(std::min<std::uint32_t>(p.domain[0].percent, 100));
}

std::vector<std::string> keep_adapters(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (auto& n : names) {
        // These matches are case-sensitive, unlike the vendor search in add_adapters, which works
        // on a lowered copy.
        if (n.empty() || n.find("Basic") != n.npos || n.find("Virtual") != n.npos || n.find("Remote") != n.npos) continue;
        if (std::find(out.begin(), out.end(), n) != out.end()) continue;
        out.push_back(n);
    }
    return out;
}

void add_adapters(std::vector<GpuSample>& gpus, const std::vector<std::string>& adapters) {
    for (auto& a : adapters) {
        auto l = text::lower(a);
        auto has = [&](std::string_view w) { return l.find(w) != l.npos; };
        GpuSample g;
        g.name = a;
        if (has("nvidia") || has("geforce")) {
            // A row is already there, so this adapter is not listed a second time without
            // readings.
            if (!gpus.empty()) continue;
            g.vendor = "NVIDIA";
            g.note = nvidia_driver_note;
        } else {
            g.vendor = has("amd") || has("radeon") ? "AMD" : has("intel") ? "Intel" : "Other";
            g.note = other_card_note;
        }
        gpus.push_back(std::move(g));
    }
}

PowerSummary reduce_power(const std::optional<std::vector<os::cpu::PowerInfo>>& records, std::uint32_t n) {
    PowerSummary p;
    if (!records || records->empty() || n == 0) return p;
    std::uint64_t sum = 0;
    for (auto& r : *records) {
        p.max_mhz = std::max(p.max_mhz, r.max_mhz);
        sum += r.current_mhz;
        // A limit of 0 means none was given and must not win as the smallest.
        if (r.mhz_limit != 0 && (p.limit_mhz == 0 || r.mhz_limit < p.limit_mhz)) p.limit_mhz = r.mhz_limit;
    }
    p.current_mhz = std::uint32_t(sum / n);
    return p;
}

std::uint32_t to_u32(double v) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // as 0.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return std::uint32_t(v);
}

namespace {

bool power_held_back(const PowerSummary& p) {
    // True when the limit is below 90% of the rated speed: with 4000 MHz, 3599 counts and 3600
    // does not. The 64-bit products cannot wrap.
    return p.max_mhz != 0 && p.limit_mhz != 0 && std::uint64_t(p.limit_mhz) * 100 < std::uint64_t(p.max_mhz) * 90;
}

// std::clamp would hand NaN through, and converting that to an integer is undefined, so NaN
// becomes the lower bound.
double clamp(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

CpuSample cpu_values(const std::optional<CounterReadings>& counters, const PowerSummary& power) {
    CpuSample c;
    if (!counters) {
        c.mhz = power.current_mhz;
        c.max_mhz = power.max_mhz;
        c.throttled = power_held_back(power);
        return c;
    }
    auto& k = *counters;
    // A frequency counter of 100 or less is not believed as a rated speed; the power records'
    // maximum is used instead.
    std::uint32_t rated = k.frequency.valid && k.frequency.value > 100 ? to_u32(k.frequency.value) : power.max_mhz;
    c.max_mhz = rated;
    // Performance is a percentage of the rated speed and may exceed 100: 3700 MHz at 120% gives
    // 4440.
    c.mhz = k.performance.valid && k.performance.value > 0 && rated != 0 ? to_u32(double(rated) * k.performance.value / 100)
                                                                         : power.current_mhz;
    double busy = k.busy.valid ? clamp(k.busy.value, 0, 100) : 0;
    c.load = std::uint8_t(std::round(busy));
    if (k.limit.valid) c.limit = std::uint8_t(std::round(clamp(k.limit.value, 0, 255)));
    // The counter's limit decides first, then the power records. Failing both, a busy processor
    // running slowly counts: 80% busy at 65% performance is throttled, but at 30% busy it is not,
    // since low clocks are normal when idle. An unreadable busy counter stands as 0 and so rules
    // this last case out.
    if (k.limit.valid && k.limit.value > 0 && k.limit.value < 90)
        c.throttled = true;
    else if (power_held_back(power))
        c.throttled = true;
    else
        c.throttled = k.performance.valid && busy >= 60 && k.performance.value > 0 && k.performance.value < 70;
    return c;
}

std::optional<float> zone_temperature(const std::vector<os::pdh::Item>& items) {
    std::optional<float> best;
    for (auto& i : items) {
        if (i.cstatus != 0) continue;
        double c = i.value - 273.15;
        // Drops implausible zones, and NaN too through the negated test.
        if (!(c >= 5 && c <= 125)) continue;
        // Rounds to one decimal by way of tenths: 318.15 K becomes 45.0.
        auto t = float(std::round(c * 10) / 10);
        if (!best || t > *best) best = t;
    }
    return best;
}

}  // namespace mon
