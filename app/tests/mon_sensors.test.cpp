// One reading from fake sources: counter pacing and retries, the NVIDIA driver's functions (missing
// ones, failing ones, two cards), the history and the JSON the page gets.
#include "app/src/mon/sensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/src/mon/sample.h"

namespace {

using namespace mon;
using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// A clock that moves only when the code sleeps or the test says so.
struct FakeClock {
    Time t{std::chrono::seconds(1000)};
    std::vector<std::chrono::steady_clock::duration> sleeps;
    // Both functions capture this, so the fake must stay in place for as long as the code under
    // test holds them. A sleep moves t by exactly the time asked for, so a wait ends on its
    // deadline and the tests can compare exact durations.
    Clock clock() {
        return {[this] { return t; }, [this](std::chrono::steady_clock::duration d) {
                    sleeps.push_back(d);
                    t += d;
                }};
    }
};

// Counters as a table of values by path; every call is logged.
struct FakePdh {
    bool open_fails = false;
    int opens = 0, collects = 0;
    // A path has three cases here: absent, so adding it fails; present without a value, so it is
    // added but reads with an error status; present with a value, so it reads as new data.
    std::map<std::string, std::optional<double>> values;  // a missing path cannot be added
    std::vector<os::pdh::Item> zones;
    std::vector<std::string> added;
    // The lambdas read the fake's members when called, not when built. A test can therefore change
    // open_fails, values or zones after handing them out, and the next reading sees the change.
    // They capture this, so the fake must outlive the Counters.
    Pdh pdh() {
        return {[this](os::pdh::Query& q) -> std::uint32_t {
                    ++opens;
                    if (open_fails) return 0xC0000BB8;
                    // The number itself has no meaning. The add function checks for it, which
                    // shows that the handle from opening is the one passed on.
                    q = 77;
                    return 0;
                },
                [this](os::pdh::Query q, std::string_view path, os::pdh::Counter& c) -> std::uint32_t {
                    EXPECT_EQ(q, 77u);
                    if (!values.count(std::string(path))) return 0xC0000BB9;
                    added.push_back(std::string(path));
                    // A counter's handle is its position in added plus one, so zero is never
                    // handed out. The first path added gets 1 and the value function looks it up
                    // at index 0.
                    c = added.size();
                    return 0;
                },
                [this](os::pdh::Query) -> std::uint32_t {
                    ++collects;
                    return 0;
                },
                [this](os::pdh::Counter c, std::uint32_t format) -> os::pdh::Reading {
                    // Without the no-cap flag PDH clips percentages at 100, and the 105 that
                    // all_counters gives for performance could not come through.
                    EXPECT_EQ(format, os::pdh::fmt_double | os::pdh::fmt_nocap100);
                    auto v = values[added.at(c - 1)];
                    if (!v) return {0, 0xC0000BBA, 0};
                    return {0, os::pdh::cstatus_new, *v};
                },
                [this](os::pdh::Counter, std::uint32_t, std::vector<os::pdh::Item>& items) -> std::uint32_t {
                    // With no zones the call fails with a nonzero status instead of giving an
                    // empty list, and the reading then has no zone temperature.
                    if (zones.empty()) return 0x800007D5;
                    items = zones;
                    return 0;
                }};
    }
};

// The order of counter_paths matters: the values go by index, so reordering that table changes
// what each number here means. The fifth path is added without a single value, because its
// readings come as a list through zones.
FakePdh all_counters() {
    FakePdh p;
    p.values = {{std::string(counter_paths[0]), 105.0}, {std::string(counter_paths[1]), 3600.0},
                {std::string(counter_paths[2]), 100.0}, {std::string(counter_paths[3]), 30.0},
                {std::string(counter_paths[4]), std::nullopt}};
    // The zone value is in kelvin: 318.15 - 273.15 = 45, the Celsius value the tests expect.
    p.zones = {{0, 318.15}};
    return p;
}

TEST(MonCounters, FirstReadingOpensAndWaitsAQuarterSecond) {
    FakeClock clock;
    auto pdh = all_counters();
    Counters c(pdh.pdh(), clock.clock());
    auto v = c.read();
    ASSERT_TRUE(v);
    EXPECT_EQ(pdh.added.size(), 5u);
    EXPECT_EQ(pdh.added[0], counter_paths[0]);
    EXPECT_EQ(pdh.added[4], counter_paths[4]);
    EXPECT_EQ(pdh.collects, 2);  // once on opening, once for the reading
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 250ms);
    EXPECT_TRUE(v->cpu.performance.valid);
    EXPECT_EQ(v->cpu.frequency.value, 3600);
    EXPECT_EQ(v->zone_c, 45.0f);

    // 100 ms after that collection the next reading waits the other 150 ms
    clock.t += 100ms;
    ASSERT_TRUE(c.read());
    ASSERT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(clock.sleeps[1], 150ms);
    EXPECT_EQ(pdh.opens, 1);

    // a second later it does not wait at all
    clock.t += 1s;
    ASSERT_TRUE(c.read());
    EXPECT_EQ(clock.sleeps.size(), 2u);
    // Two collections for the first reading and one for each of the next two.
    EXPECT_EQ(pdh.collects, 4);
}

// A failed open is not remembered as final: each reading tries again until one succeeds, and only
// then is the query kept.
TEST(MonCounters, AFailedOpenIsTriedAgainOnTheNextReading) {
    FakeClock clock;
    auto pdh = all_counters();
    pdh.open_fails = true;
    Counters c(pdh.pdh(), clock.clock());
    EXPECT_FALSE(c.read());
    EXPECT_FALSE(c.read());
    EXPECT_EQ(pdh.opens, 2);
    // A failed open returns before the quarter-second wait, so a PC without counters does not pay
    // for it on each reading.
    EXPECT_TRUE(clock.sleeps.empty());
    pdh.open_fails = false;
    EXPECT_TRUE(c.read());
    EXPECT_EQ(pdh.opens, 3);
    EXPECT_TRUE(c.read());
    EXPECT_EQ(pdh.opens, 3);  // once opened it stays open
}

TEST(MonCounters, CountersThatCannotBeAddedOrReadAreLeftOut) {
    FakeClock clock;
    FakePdh pdh;
    // Only two of the five paths exist, so handles no longer match the indexes in counter_paths.
    // The code has to keep each handle with its own counter, or busy would take another counter's
    // value.
    pdh.values = {{std::string(counter_paths[3]), 12.0}, {std::string(counter_paths[0]), std::nullopt}};
    Counters c(pdh.pdh(), clock.clock());
    auto v = c.read();
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->cpu.performance.valid);  // added, but its value is invalid
    EXPECT_FALSE(v->cpu.frequency.valid);    // never added
    EXPECT_FALSE(v->cpu.limit.valid);
    EXPECT_TRUE(v->cpu.busy.valid);
    EXPECT_EQ(v->zone_c, std::nullopt);
}

TEST(MonCounters, CounterValueStatusRules) {
    // A value counts only when the call's status is 0 and the counter's own status is 0 or 1. The
    // first element names the tuple type, and the brace lists after it are converted to it.
    for (auto [status, cstatus, valid] : {std::tuple{0u, 0u, true}, {0u, 1u, true}, {0u, 2u, false}, {0xC0000BC6u, 0u, false}}) {
        Pdh p;
        p.value = [&](os::pdh::Counter, std::uint32_t) { return os::pdh::Reading{status, cstatus, 7.5}; };
        EXPECT_EQ(counter_value(p, 5).valid, valid) << status << " " << cstatus;
        // In the rows with a good status the fake would answer 7.5, so an invalid result here
        // comes from the check on the handle and not from the source.
        EXPECT_FALSE(counter_value(p, 0).valid);  // a null counter is never asked
    }
}

// A fake NVIDIA driver: plain C functions over this table.
struct FakeCard {
    const char* name;
    nv::Status name_status;
    std::int32_t temp;
    std::uint32_t clock, base, boost;
    std::uint32_t bits;
    std::optional<std::uint32_t> load;
};
// The driver's functions are plain C function pointers and cannot capture anything, so their state
// has to be global. It outlives each test, which is why SetUp resets all four variables.
std::vector<FakeCard> driver;
nv::Status driver_init = 0;
std::map<std::uint32_t, bool> driver_lacks;
int init_calls = 0;

// A handle is the card's index plus one, so no card has a null handle. An unknown handle makes
// at() throw instead of reading a wrong card.
FakeCard* card(nv::Gpu h) { return &driver.at(reinterpret_cast<std::uintptr_t>(h) - 1); }

nv::Status f_init() {
    ++init_calls;
    return driver_init;
}
// Writes one handle for each card in the table, so the caller's array must have room for them. An
// empty table gives an error status, not a count of zero.
nv::Status f_enum(nv::Gpu* h, std::uint32_t* n) {
    if (driver.empty()) return -6;
    for (std::size_t i = 0; i < driver.size(); ++i) h[i] = reinterpret_cast<nv::Gpu>(i + 1);
    *n = std::uint32_t(driver.size());
    return 0;
}
// Fills all 64 bytes, as strncpy pads with zeros. The name is written even when the status says
// failure, so code that ignored the status would show it.
nv::Status f_name(nv::Gpu h, char* out) {
    std::strncpy(out, card(h)->name, 64);
    return card(h)->name_status;
}
nv::Status f_thermal(nv::Gpu h, std::uint32_t index, nv::ThermalSettings* t) {
    // The caller must set the struct's version before the call, and ask for this index; anything
    // else gets an error and the temperature stays empty.
    if (index != 15 || t->version != nv::version_of<nv::ThermalSettings>(2)) return -9;
    t->count = 1;
    t->sensor[0] = {1, 0, 0, card(h)->temp, 1};
    return 0;
}
nv::Status f_clocks(nv::Gpu h, nv::ClockFrequencies* f) {
    if (f->version != nv::version_of<nv::ClockFrequencies>(3)) return -9;
    auto* c = card(h);
    // Type 0 is the current clock, 1 the base clock and any other the boost clock. The answer is
    // in kHz: 1905 becomes 1905000, which the reading has to divide by 1000 again. A clock of 0
    // clears the present flag.
    std::uint32_t mhz = f->type == 0 ? c->clock : f->type == 1 ? c->base : c->boost;
    f->domain[0] = {mhz ? 1u : 0u, mhz * 1000};
    return 0;
}
nv::Status f_decrease(nv::Gpu h, std::uint32_t* bits) {
    *bits = card(h)->bits;
    return 0;
}
nv::Status f_pstates(nv::Gpu h, nv::PstatesInfo* p) {
    // A card without a load fails the whole call, so its load ends up empty and not 0.
    if (p->version != nv::version_of<nv::PstatesInfo>(1) || !card(h)->load) return -1;
    p->flags = 1;
    p->domain[0] = {1, *card(h)->load};
    return 0;
}

void* fake_query(std::uint32_t id) {
    // Indexing the map adds a false entry for an id not listed yet, so functions count as present
    // unless a test says otherwise. A null result is how the code learns that a function is
    // missing.
    if (driver_lacks[id]) return nullptr;
    switch (id) {
        case nv::id_initialize: return reinterpret_cast<void*>(&f_init);
        case nv::id_enum_physical_gpus: return reinterpret_cast<void*>(&f_enum);
        case nv::id_full_name: return reinterpret_cast<void*>(&f_name);
        case nv::id_thermal_settings: return reinterpret_cast<void*>(&f_thermal);
        case nv::id_all_clock_frequencies: return reinterpret_cast<void*>(&f_clocks);
        case nv::id_perf_decrease_info: return reinterpret_cast<void*>(&f_decrease);
        case nv::id_dynamic_pstates_info_ex: return reinterpret_cast<void*>(&f_pstates);
        default: return nullptr;
    }
}

// The sources capture this fixture and its members, so each Sensors has to be a local of the test
// body, which ends before the fixture does.
struct MonSensors : ::testing::Test {
    FakeClock clock;
    FakePdh pdh = all_counters();
    std::vector<std::string> adapters = {"NVIDIA GeForce RTX 3080", "Microsoft Basic Display Adapter", "AMD Radeon(TM) Graphics"};
    void SetUp() override {
        // The first name lacks the vendor and the second has it, yet both must come out the same.
        // The second card also has no boost clock and no load.
        driver = {{"GeForce RTX 3080", 0, 66, 1905, 1440, 1710, 0x2, 97}, {"NVIDIA GeForce RTX 3080", 0, 71, 1200, 1440, 0, 0x1, std::nullopt}};
        driver_init = 0;
        driver_lacks.clear();
        init_calls = 0;
    }
    Sources sources() {
        Sources s;
        s.nvapi = fake_query;
        s.adapter = [this](std::uint32_t i) -> std::optional<std::u16string> {
            if (i >= adapters.size()) return std::nullopt;
            std::u16string w(adapters[i].begin(), adapters[i].end());
            // Pads the name with NULs to a fixed 128 units, so the code must cut it at the first
            // one before it compares or shows it. Past the last adapter the function returns
            // nothing, which ends the listing.
            w.resize(128, u'\0');
            return w;
        };
        s.cpu_count = [] { return 0u; };  // reported as 0: treated as one processor
        s.power = [](std::uint32_t n) -> std::optional<std::vector<os::cpu::PowerInfo>> {
            EXPECT_EQ(n, 1u);
            return std::vector<os::cpu::PowerInfo>{{0, 3600, 3400, 3600, 0, 0}};
        };
        s.pdh = pdh.pdh();
        s.clock = clock.clock();
        return s;
    }
};

TEST_F(MonSensors, TwoCardsOfTheSameModelAndTheOtherAdapters) {
    Sensors sensors(sources());
    auto s = sensors.read();
    ASSERT_EQ(s.gpus.size(), 3u);  // both cards, no NVIDIA adapter row, the AMD adapter
    auto& a = s.gpus[0];
    EXPECT_EQ(a.name, "NVIDIA GeForce RTX 3080");
    EXPECT_EQ(a.vendor, "NVIDIA");
    EXPECT_EQ(a.temp_c, 66);
    EXPECT_EQ(a.clock_mhz, 1905u);
    EXPECT_EQ(a.max_clock_mhz, 1710u);
    EXPECT_EQ(a.load, 97);
    EXPECT_EQ(a.throttle_bits, 0x2u);
    EXPECT_EQ(a.throttle_reasons, std::vector<std::string_view>{"At its power limit (normal at full load)"});
    EXPECT_EQ(a.note, std::nullopt);
    auto& b = s.gpus[1];
    EXPECT_EQ(b.name, "NVIDIA GeForce RTX 3080");
    EXPECT_EQ(b.max_clock_mhz, 1440u);  // no boost clock: the base clock
    EXPECT_EQ(b.load, std::nullopt);
    EXPECT_EQ(s.gpus[2].vendor, "AMD");
    EXPECT_EQ(s.gpus[2].note, other_card_note);
    EXPECT_EQ(s.cpu.max_mhz, 3600u);
    // The base frequency times the performance percentage: 3600 * 105 / 100 = 3780. The power
    // information's own current value, 3400, is not used while the counters work.
    EXPECT_EQ(s.cpu.mhz, 3780u);
    EXPECT_EQ(s.cpu.load, 30);
    EXPECT_EQ(s.cpu.temp_c, 45.0f);
    EXPECT_EQ(s.cpu_temp_note, "Motherboard sensor. It may differ from the processor's own temperature.");
    sensors.read();
    EXPECT_EQ(init_calls, 1);  // the driver is initialised once
}

TEST_F(MonSensors, MissingAndFailingDriverFunctionsLeaveTheirFieldsEmpty) {
    driver_lacks[nv::id_thermal_settings] = driver_lacks[nv::id_perf_decrease_info] = true;
    driver[0].name_status = -1;
    driver.resize(1);
    Sensors sensors(sources());
    auto s = sensors.read();
    // One card from the driver and the AMD adapter. A single working card is enough to drop the
    // NVIDIA adapter row, even with its name unreadable.
    ASSERT_EQ(s.gpus.size(), 2u);
    EXPECT_EQ(s.gpus[0].name, "NVIDIA graphics");
    EXPECT_EQ(s.gpus[0].temp_c, std::nullopt);
    EXPECT_TRUE(s.gpus[0].throttle_reasons.empty());
    // Each function is looked up and fails on its own, so the clock is still read beside the
    // missing temperature.
    EXPECT_EQ(s.gpus[0].clock_mhz, 1905u);
}

TEST_F(MonSensors, WithoutAWorkingDriverTheAdaptersStillShow) {
    for (int variant = 0; variant < 3; ++variant) {
        // The test framework runs SetUp once per test, so each variant calls it again to undo the
        // previous one's changes to the global driver.
        SetUp();
        if (variant == 0) driver_init = -1;              // the driver does not initialise
        if (variant == 1) driver_lacks[nv::id_initialize] = true;
        if (variant == 2) driver.clear();                 // no card enumerated
        Sensors sensors(sources());
        auto s = sensors.read();
        // The NVIDIA adapter now stands in for the card, with a note, and the basic display
        // adapter is still left out.
        ASSERT_EQ(s.gpus.size(), 2u) << variant;
        EXPECT_EQ(s.gpus[0].name, "NVIDIA GeForce RTX 3080");
        EXPECT_EQ(s.gpus[0].note, nvidia_driver_note);
        EXPECT_EQ(s.gpus[1].vendor, "AMD");
    }
}

TEST_F(MonSensors, NoCounterQueryTakesThePowerInformation) {
    pdh.open_fails = true;
    Sensors sensors(sources());
    auto s = sensors.read();
    EXPECT_EQ(s.cpu.mhz, 3400u);
    EXPECT_EQ(s.cpu.max_mhz, 3600u);
    // The load falls back to 0 while the limit and temperature stay empty, so a 0 here does not
    // prove an idle processor.
    EXPECT_EQ(s.cpu.load, 0);
    EXPECT_EQ(s.cpu.limit, std::nullopt);
    EXPECT_EQ(s.cpu.temp_c, std::nullopt);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(MonHistory, KeepsTheLast150) {
    History h;
    for (std::uint32_t i = 0; i < 151; ++i) {
        Sample s;
        s.cpu.mhz = i;
        h.add(s);
    }
    auto all = h.copy();
    ASSERT_EQ(all.size(), 150u);
    EXPECT_EQ(all.front().cpu.mhz, 1u);  // the first reading went
    EXPECT_EQ(all.back().cpu.mhz, 150u);
}

TEST(MonJson, ReadingAsThePageGetsIt) {
    Sample s;
    // Filled by position: mhz, max_mhz, load, limit, throttled, temp_c. Reordering the struct's
    // fields would change the meaning of these numbers.
    s.cpu = {4123, 3800, 37, 100, false, 25.1f};
    GpuSample g;
    g.name = "NVIDIA GeForce RTX 4070 \"Ti\"";
    g.vendor = "NVIDIA";
    g.temp_c = 61;
    g.clock_mhz = 2610;
    g.max_clock_mhz = 2475;
    g.load = 98;
    g.throttle_bits = 0x80000001;
    g.throttle_reasons = {"Too hot: slowing down to cool off"};
    GpuSample other;
    other.name = "AMD Radeon(TM) Graphics";
    other.vendor = "AMD";
    other.note = "note";
    s.gpus = {g, other};
    // Compares the whole text, so the order of the keys counts too. throttle_bits is set above but
    // is not sent; the page gets the reasons. 25.1f must print as 25.1, without the digits a
    // widening to double would add.
    EXPECT_EQ(to_json(s).dump(),
              R"({"cpu":{"mhz":4123,"max_mhz":3800,"load":37,"limit":100,"throttled":false,"temp_c":25.1},"gpus":[)"
              R"({"name":"NVIDIA GeForce RTX 4070 \"Ti\"","vendor":"NVIDIA","temp_c":61,"clock_mhz":2610,"max_clock_mhz":2475,)"
              R"("load":98,"throttle_reasons":["Too hot: slowing down to cool off"],"note":null},)"
              R"({"name":"AMD Radeon(TM) Graphics","vendor":"AMD","temp_c":null,"clock_mhz":null,"max_clock_mhz":null,)"
              R"("load":null,"throttle_reasons":[],"note":"note"}],)"
              R"("cpu_temp_note":"Motherboard sensor. It may differ from the processor's own temperature."})");
    // JSON has no NaN, so it must become null, the same as a missing value.
    s.cpu.temp_c = std::numeric_limits<float>::quiet_NaN();
    s.cpu.limit = std::nullopt;
    auto j = to_json(s);
    EXPECT_TRUE(j["cpu"]["temp_c"].is_null());
    EXPECT_TRUE(j["cpu"]["limit"].is_null());
    s.cpu.temp_c = 45.0f;
    EXPECT_EQ(to_json(s)["cpu"].dump(), R"({"mhz":4123,"max_mhz":3800,"load":37,"limit":null,"throttled":false,"temp_c":45.0})");
}

}  // namespace
