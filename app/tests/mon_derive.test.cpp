// What raw sensor values mean: NVIDIA records, adapter rows, power records, counter rules and
// thermal zones, each at the boundaries of its rule.
#include "app/src/mon/derive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace mon;

// Feeds hand-built records to the functions that turn raw readings into displayed values, with no
// driver or counter behind them. Card functions return an empty optional when a reading is absent
// or implausible, and adapter rows then fill in cards the driver did not report. For the
// processor, reduce_power condenses the per-core records into one summary, which cpu_values
// combines with the counters or uses alone when there is no counter query.
TEST(MonDerive, CardNames) {
    struct Case {
        std::optional<std::string_view> raw;
        std::string name;
    };
    // The raw name is trimmed first, so one made of spaces counts as empty. "NVIDIA " is then put
    // in front unless the name already starts with it.
    const Case cases[] = {
        {"GeForce RTX 4070", "NVIDIA GeForce RTX 4070"},
        {"NVIDIA RTX A4000", "NVIDIA RTX A4000"},
        {"NVIDIA GeForce RTX 3090", "NVIDIA GeForce RTX 3090"},
        {"Nvidia Quadro", "NVIDIA Nvidia Quadro"},  // exact case only
        {"  GeForce GTX 1660\t", "NVIDIA GeForce GTX 1660"},
        {"GeForce \xFF" "X", "NVIDIA GeForce \xEF\xBF\xBDX"},  // an invalid byte becomes U+FFFD
        {"", "NVIDIA graphics"},
        {"   ", "NVIDIA graphics"},
        {std::nullopt, "NVIDIA graphics"},  // the call failed or is missing
    };
    for (auto& c : cases) EXPECT_EQ(card_name(c.raw), c.name) << (c.raw ? *c.raw : "(none)");
}

// count is set apart from the sensors given, so a test can claim nine sensors and fill three. The
// index is not checked: list no more sensors than the struct's array holds.
nv::ThermalSettings thermal(std::uint32_t count, std::initializer_list<std::pair<std::int32_t, std::int32_t>> sensors) {
    nv::ThermalSettings t{};
    t.count = count;
    std::size_t i = 0;
    for (auto [temp, target] : sensors) t.sensor[i++] = {0, 0, 0, temp, target};
    return t;
}

TEST(MonDerive, CardTemperature) {
    // Pairs are temperature, then target. Target 1 marks the GPU's own sensor, which wins wherever
    // it stands in the list.
    EXPECT_EQ(card_temperature(thermal(2, {{30, 2}, {61, 1}})), 61);        // the GPU's own sensor
    EXPECT_EQ(card_temperature(thermal(2, {{30, 2}, {61, 4}})), 30);        // no GPU target: sensor 0
    EXPECT_EQ(card_temperature(thermal(3, {{0, 2}, {5, 2}, {70, 1}})), 70);
    EXPECT_EQ(card_temperature(thermal(0, {{50, 1}})), std::nullopt);      // no sensor reported
    EXPECT_EQ(card_temperature(thermal(9, {{50, 2}, {51, 2}, {52, 2}})), 50);  // only three are looked at
    // A temperature counts from 1 to 130 inclusive. Zero and negative values are treated as no
    // reading, not as a cold card.
    EXPECT_EQ(card_temperature(thermal(1, {{0, 1}})), std::nullopt);
    EXPECT_EQ(card_temperature(thermal(1, {{1, 1}})), 1);
    EXPECT_EQ(card_temperature(thermal(1, {{130, 1}})), 130);
    EXPECT_EQ(card_temperature(thermal(1, {{131, 1}})), std::nullopt);
    EXPECT_EQ(card_temperature(thermal(1, {{-5, 1}})), std::nullopt);
}

TEST(MonDerive, GraphicsClockAndLoad) {
    nv::ClockFrequencies f{};
    EXPECT_EQ(graphics_clock(f), std::nullopt);
    f.domain[0] = {1, 0};
    EXPECT_EQ(graphics_clock(f), std::nullopt);
    f.domain[0] = {0, 2475000};  // a value that is not marked present
    EXPECT_EQ(graphics_clock(f), std::nullopt);
    // The raw clock is divided by 1000 and truncated: 2475999 becomes 2475, not 2476.
    f.domain[0] = {1, 2475999};
    EXPECT_EQ(graphics_clock(f), 2475u);

    nv::PstatesInfo p{};
    p.domain[0] = {1, 40};
    EXPECT_EQ(card_load(p), std::nullopt);  // dynamic states not enabled
    // The entry is unchanged from the check above; setting the flag alone makes its load readable.
    p.flags = 1;
    EXPECT_EQ(card_load(p), 40);
    p.domain[0] = {1, 250};
    // A load over 100 is clamped, whereas an implausible temperature is dropped.
    EXPECT_EQ(card_load(p), 100);
    // An entry not marked present gives no load even while the flag is set.
    p.domain[0] = {0, 40};
    EXPECT_EQ(card_load(p), std::nullopt);
}

TEST(MonDerive, ThrottleTextsInBitOrder) {
    // 0x80000011 has bits 0, 4 and 31 set, and the texts come out from the lowest bit to the
    // highest.
    EXPECT_EQ(throttle_texts(0x80000011),
              (std::vector<std::string_view>{"Too hot: slowing down to cool off",
                                             "A power cable to the card is missing or loose",
                                             "Slowing down for a reason the driver did not give"}));
    EXPECT_EQ(throttle_texts(0x2 | 0x4 | 0x8),
              (std::vector<std::string_view>{"At its power limit (normal at full load)", "Running on battery",
                                             "Held back by an app or setting"}));
    // A bit without a text adds nothing; it does not borrow the "did not give" wording, which
    // belongs to bit 31.
    EXPECT_TRUE(throttle_texts(0x20).empty());
    EXPECT_TRUE(throttle_texts(0).empty());
}

TEST(MonDerive, AdapterRows) {
    // Empty names, repeats and the virtual or remote adapters are dropped, and the rest keep their
    // order. The match is case-sensitive, so "remote thing" stays.
    EXPECT_EQ(keep_adapters({"NVIDIA GeForce RTX 4070", "Microsoft Basic Display Adapter", "", "Citrix Virtual Display",
                             "Microsoft Remote Display Adapter", "NVIDIA GeForce RTX 4070", "AMD Radeon RX 7800 XT",
                             "remote thing"}),
              (std::vector<std::string>{"NVIDIA GeForce RTX 4070", "AMD Radeon RX 7800 XT", "remote thing"}));

    const std::vector<std::string> adapters = {"NVIDIA GeForce RTX 4070", "NVIDIA GeForce GTX 1050", "AMD Radeon(TM) Graphics",
                                               "Intel(R) UHD Graphics 770", "Matrox G200eW"};
    // without the driver's cards: the first NVIDIA adapter with the driver note, then the others
    std::vector<GpuSample> none;
    add_adapters(none, adapters);
    // Five adapters give four rows, because the second NVIDIA name, the GTX 1050, is dropped.
    ASSERT_EQ(none.size(), 4u);
    EXPECT_EQ(none[0].name, "NVIDIA GeForce RTX 4070");
    EXPECT_EQ(none[0].vendor, "NVIDIA");
    EXPECT_EQ(none[0].note, nvidia_driver_note);
    EXPECT_EQ(none[1].vendor, "AMD");
    EXPECT_EQ(none[2].vendor, "Intel");
    EXPECT_EQ(none[3].vendor, "Other");
    // Rows made from an adapter name alone must leave every reading empty, so that no zero passes
    // for a measurement.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(none[i].note, other_card_note);
        EXPECT_FALSE(none[i].temp_c || none[i].clock_mhz || none[i].load);
    }
    // with a card from the driver: no adapter row repeats an NVIDIA card
    std::vector<GpuSample> one(1);
    one[0].name = "NVIDIA GeForce RTX 4070";
    add_adapters(one, adapters);
    // One driver card plus the three other makes. The GTX 1050 is left out although the driver's
    // list does not name it: a single NVIDIA card there suppresses all NVIDIA adapters.
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[1].vendor, "AMD");
    // "GeForce" alone marks an NVIDIA adapter; "Radeon" an AMD one
    std::vector<GpuSample> g;
    add_adapters(g, {"GeForce GT 710", "Radeon Pro"});
    EXPECT_EQ(g[0].vendor, "NVIDIA");
    EXPECT_EQ(g[1].vendor, "AMD");
}

TEST(MonDerive, PowerInformation) {
    // The second, third and fourth fields are the maximum, current and limit speeds in MHz. The
    // maximum is the highest of the three cores, while the current speed is their average.
    std::vector<os::cpu::PowerInfo> r = {{0, 3800, 3700, 3800, 2, 0}, {1, 4200, 1200, 0, 2, 1}, {2, 3800, 3801, 3000, 2, 1}};
    auto p = reduce_power(r, 3);
    EXPECT_EQ(p.max_mhz, 4200u);
    EXPECT_EQ(p.current_mhz, 2900u);  // (3700 + 1200 + 3801) / 3, truncated
    EXPECT_EQ(p.limit_mhz, 3000u);    // the smallest non-zero
    // With every limit at zero the summary stays zero, which cpu_values reads as no limit.
    r[0].mhz_limit = r[2].mhz_limit = 0;
    EXPECT_EQ(reduce_power(r, 3).limit_mhz, 0u);
    auto failed = reduce_power(std::nullopt, 3);
    EXPECT_EQ(failed.max_mhz + failed.current_mhz + failed.limit_mhz, 0u);
}

// The arguments are performance in percent, base frequency, performance limit in percent and load,
// in that order. A missing one becomes a CounterValue that is not marked valid, so it differs from
// a valid zero.
CounterReadings counters(std::optional<double> a, std::optional<double> b, std::optional<double> c, std::optional<double> d) {
    auto v = [](std::optional<double> x) { return x ? CounterValue{true, *x} : CounterValue{}; };
    return {v(a), v(b), v(c), v(d)};
}

TEST(MonDerive, ProcessorFromCounters) {
    // The limit equals the maximum here, so the power-limit rule stays quiet unless a case brings
    // its own summary.
    const PowerSummary power{4000, 3500, 4000};
    struct Case {
        const char* what;
        CounterReadings k;
        PowerSummary power;
        std::uint32_t mhz, max_mhz;
        std::uint8_t load;
        std::optional<std::uint8_t> limit;
        bool throttled;
    };
    // Speed is base times performance: 3600 at 110% is 3960. A frequency of 100 is rejected, so
    // the base becomes the power summary's 4000 and the speed 4400. Three separate rules set
    // throttled: a non-zero limit under 90, a power limit under 90% of the maximum (3600 of 4000
    // is not under), or a load of at least 60 while performance is under 70.
    const Case cases[] = {
        {"rated base from the frequency counter", counters(110, 3600, 100, 20), power, 3960, 3600, 20, 100, false},
        {"a frequency of 100 or less is ignored", counters(110, 100, 100, 20), power, 4400, 4000, 20, 100, false},
        {"no performance: the power information's speed", counters(std::nullopt, 3600, 100, 20), power, 3500, 3600, 20, 100, false},
        {"performance 0 is not a reading", counters(0, 3600, 100, 20), power, 3500, 3600, 20, 100, false},
        {"limit 0 is kept but holds nothing back", counters(100, 3600, 0, 20), power, 3600, 3600, 20, 0, false},
        {"limit 85 holds it back", counters(100, 3600, 85, 20), power, 3600, 3600, 20, 85, true},
        {"limit 90 does not", counters(100, 3600, 90, 20), power, 3600, 3600, 20, 90, false},
        {"limit over 255 is clamped", counters(100, 3600, 300, 20), power, 3600, 3600, 20, 255, false},
        {"power limit under 90% of max", counters(100, 3600, 100, 20), {4000, 3000, 3000}, 3600, 3600, 20, 100, true},
        {"power limit at exactly 90% of max", counters(100, 3600, 100, 20), {4000, 3000, 3600}, 3600, 3600, 20, 100, false},
        {"busy 60 and performance 65", counters(65, 3600, 100, 60), power, 2340, 3600, 60, 100, true},
        {"busy 59.4 and performance 65", counters(65, 3600, 100, 59.4), power, 2340, 3600, 59, 100, false},
        {"busy 60 and performance 70", counters(70, 3600, 100, 60), power, 2520, 3600, 60, 100, false},
        {"load rounds half away from zero", counters(100, 3600, 100, 12.5), power, 3600, 3600, 13, 100, false},
        {"load is clamped", counters(100, 3600, 100, 180), power, 3600, 3600, 100, 100, false},
        {"no counters valid at all", counters(std::nullopt, std::nullopt, std::nullopt, std::nullopt), power, 3500, 4000, 0,
         std::nullopt, false},
        {"nothing known", counters(std::nullopt, std::nullopt, std::nullopt, std::nullopt), {}, 0, 0, 0, std::nullopt, false},
    };
    for (auto& c : cases) {
        auto s = cpu_values(c.k, c.power);
        EXPECT_EQ(s.mhz, c.mhz) << c.what;
        EXPECT_EQ(s.max_mhz, c.max_mhz) << c.what;
        EXPECT_EQ(s.load, c.load) << c.what;
        EXPECT_EQ(s.limit, c.limit) << c.what;
        EXPECT_EQ(s.throttled, c.throttled) << c.what;
    }
}

TEST(MonDerive, WithoutCounterQuery) {
    // A limit of 3000 is below 90% of 4000, which is 3600. Load reads 0 here, but the limit stays
    // empty to show that it is unknown.
    auto s = cpu_values(std::nullopt, {4000, 3100, 3000});
    EXPECT_EQ(s.mhz, 3100u);
    EXPECT_EQ(s.max_mhz, 4000u);
    EXPECT_EQ(s.load, 0);
    EXPECT_EQ(s.limit, std::nullopt);
    EXPECT_TRUE(s.throttled);  // the power-limit rule alone
    EXPECT_FALSE(cpu_values(std::nullopt, {4000, 3100, 4000}).throttled);
}

TEST(MonDerive, ThermalZones) {
    using I = os::pdh::Item;
    // Zones report kelvin: 298.15 - 273.15 = 25. Results from 5 to 125 C count, both ends
    // included.
    EXPECT_EQ(zone_temperature({I{0, 298.15}}), 25.0f);
    EXPECT_EQ(zone_temperature({I{0, 273.15}}), std::nullopt);  // 0 C is not a reading
    EXPECT_EQ(zone_temperature({I{0, 398.15}}), 125.0f);
    EXPECT_EQ(zone_temperature({I{0, 278.15}}), 5.0f);
    EXPECT_EQ(zone_temperature({I{0, 278.14}}), std::nullopt);
    EXPECT_EQ(zone_temperature({I{0, 400}}), std::nullopt);
    // The item at 350 K would be the hottest at 76.85 C, but its non-zero status excludes it.
    // 330.26 K then gives 57.11, rounded to 57.1.
    EXPECT_EQ(zone_temperature({I{0, 310.0}, I{0, 330.26}, I{1, 350}}), 57.1f);  // the highest valid one
    EXPECT_EQ(zone_temperature({I{0, 300.2}}), 27.1f);  // one decimal, rounded
    EXPECT_EQ(zone_temperature({I{0, std::numeric_limits<double>::quiet_NaN()}}), std::nullopt);
    EXPECT_EQ(zone_temperature({}), std::nullopt);
}

TEST(MonDerive, ToU32) {
    // Out-of-range input is pinned to the nearest end and NaN becomes 0. A plain cast of such
    // values to an unsigned integer is undefined behaviour in C++.
    EXPECT_EQ(to_u32(-1), 0u);
    EXPECT_EQ(to_u32(std::nan("")), 0u);
    EXPECT_EQ(to_u32(4.99), 4u);
    EXPECT_EQ(to_u32(1e20), 4294967295u);
}

}  // namespace
