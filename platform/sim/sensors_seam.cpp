// Performance counters, processor power information and display adapters of the simulated PC, read
// from its sensors at the moment of the call.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/display_devices.h"
#include "platform/os/pdh.h"
#include "platform/os/processor.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/sim/sensors_now.h"

namespace sim {

// Seconds on the wall clock, so that every process of the simulated PC sees the same moment.
double sensor_clock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A time fixed in the machine takes precedence over the wall clock, which makes the readings
// repeatable while it is set.
Sensors sensors_now() {
    return read([](const Machine& m) { return sensors_at(m.sensors, m.sensors.at ? *m.sensors.at : sensor_clock()); });
}

}  // namespace sim

namespace os::pdh {

namespace {

constexpr std::uint32_t no_object = 0xC0000BB8;    // PDH_CSTATUS_NO_OBJECT
constexpr std::uint32_t no_counter = 0xC0000BB9;   // PDH_CSTATUS_NO_COUNTER
constexpr std::uint32_t invalid_data = 0xC0000BBA; // PDH_CSTATUS_INVALID_DATA
constexpr std::uint32_t invalid_handle = 0xC0000BBC;  // PDH_INVALID_HANDLE
constexpr std::uint32_t no_data = 0x800007D5;      // PDH_NO_DATA

enum class Kind { performance, frequency, limit, busy, zones };

struct SimCounter {
    Kind kind;
};

// The values are a snapshot taken by collect, so all counters of one query report the same moment
// until the next collect.
struct SimQuery {
    std::vector<SimCounter> counters;
    bool collected = false;
    sim::SimCpu values;
};

// The mutex guards the queries and everything inside them; each function that uses them holds it
// throughout.
struct Registry {
    std::mutex mu;
    std::vector<SimQuery> queries;  // handle = index + 1; never closed, like the live sensors' query
};

Registry& registry() {
    // Never deleted, so the object stays usable even while other statics are destroyed at exit.
    static auto* r = new Registry;
    return *r;
}

// The match is exact, including letter case, and the wildcard path is compared as plain text.
std::optional<Kind> kind_of(std::string_view path) {
    if (path == "\\Processor Information(_Total)\\% Processor Performance") return Kind::performance;
    if (path == "\\Processor Information(_Total)\\Processor Frequency") return Kind::frequency;
    if (path == "\\Processor Information(_Total)\\% Performance Limit") return Kind::limit;
    if (path == "\\Processor(_Total)\\% Processor Time") return Kind::busy;
    if (path == "\\Thermal Zone Information(*)\\Temperature") return Kind::zones;
    return std::nullopt;
}

// counter handle: query number in the high bits, counter number + 1 in the low byte
SimQuery* find_query(Registry& r, Query q) {
    if (q == 0 || q > r.queries.size()) return nullptr;
    // The pointer holds only under the lock: open_query may grow the vector and move its elements.
    return &r.queries[q - 1];
}

}  // namespace

std::uint32_t open_query(Query& q) {
    if (sim::read([](const sim::Machine& m) { return m.sensors.pdh_fails; })) return no_object;
    auto& r = registry();
    std::lock_guard lock(r.mu);
    r.queries.emplace_back();
    // Taken after the insertion, so the first handle is 1 and 0 stays invalid.
    q = r.queries.size();
    return 0;
}

std::uint32_t add_english_counter(Query q, std::string_view path, Counter& c) {
    bool missing = sim::read([&](const sim::Machine& m) {
        return std::find(m.sensors.pdh_missing.begin(), m.sensors.pdh_missing.end(), path) != m.sensors.pdh_missing.end();
    });
    auto kind = kind_of(path);
    // A path listed as missing and an unknown one look the same to the caller, and both are
    // reported before the query handle is checked.
    if (missing || !kind) return no_counter;
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto* sq = find_query(r, q);
    // The counter number must fit into the low byte of the handle, hence the limit of 255.
    if (!sq || sq->counters.size() >= 255) return invalid_handle;
    sq->counters.push_back({*kind});
    // The third counter of query 2 gets (2 << 8) | 3 = 515; find_counter splits that into query 2
    // and counters[2].
    c = (Counter(q) << 8) | sq->counters.size();
    return 0;
}

std::uint32_t collect(Query q) {
    // Read before the lock is taken, so the registry's mutex is not held while the machine is
    // being read.
    auto now = sim::sensors_now();
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto* sq = find_query(r, q);
    if (!sq) return invalid_handle;
    sq->values = now.cpu;
    sq->collected = true;
    return 0;
}

namespace {

// sq is set even when the result is null, so callers test the returned counter before using sq.
const SimCounter* find_counter(Registry& r, Counter c, SimQuery*& sq) {
    sq = find_query(r, c >> 8);
    std::size_t i = c & 0xFF;
    if (!sq || i == 0 || i > sq->counters.size()) return nullptr;
    return &sq->counters[i - 1];
}

}  // namespace

Reading formatted(Counter c, std::uint32_t) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    SimQuery* sq = nullptr;
    auto* sc = find_counter(r, c, sq);
    if (!sc) return {invalid_handle, invalid_data, 0};
    // A counter has no value before the first collect on its query.
    if (!sq->collected) return {invalid_data, invalid_data, 0};
    std::optional<double> v;
    switch (sc->kind) {
        case Kind::performance: v = sq->values.performance; break;
        case Kind::frequency: v = sq->values.frequency; break;
        case Kind::limit: v = sq->values.perf_limit; break;
        case Kind::busy: v = sq->values.busy; break;
        case Kind::zones: break;  // an instance wildcard has no single value
    }
    if (!v) return {invalid_data, invalid_data, 0};
    return {0, cstatus_valid, *v};
}

std::uint32_t formatted_array(Counter c, std::uint32_t, std::vector<Item>& items) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    SimQuery* sq = nullptr;
    auto* sc = find_counter(r, c, sq);
    if (!sc) return invalid_handle;
    // Only a zones counter can be read as an array. On this and the earlier return, items keeps
    // its old content, as it is cleared only once there is something to put in.
    if (!sq->collected || sc->kind != Kind::zones || sq->values.zones_k.empty()) return no_data;
    items.clear();
    for (double k : sq->values.zones_k) items.push_back({cstatus_valid, k});
    return 0;
}

}  // namespace os::pdh

namespace os::cpu {

std::uint32_t count() {
    return sim::read([](const sim::Machine& m) { return m.sensors.cpu.cores; });
}

std::optional<std::vector<PowerInfo>> power_information(std::uint32_t n) {
    auto s = sim::sensors_now();
    if (s.cpu.power_fails) return std::nullopt;
    // The size follows the caller's n, not the machine's core count. All entries share the same
    // clock figures; the last field is 0 for entries 0, 3, 6 and so on, and 1 for the others.
    std::vector<PowerInfo> out(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = {i, s.cpu.max_mhz, s.cpu.current_mhz, s.cpu.limit_mhz, 2, i % 3 == 0 ? 0u : 1u};
    return out;
}

}  // namespace os::cpu

namespace os::display {

std::optional<std::u16string> adapter_string(std::uint32_t index) {
    auto name = sim::read([&](const sim::Machine& m) -> std::optional<std::string> {
        if (index >= m.sensors.adapters.size()) return std::nullopt;
        return m.sensors.adapters[index];
    });
    if (!name) return std::nullopt;
    auto w = os::to_utf16(*name);
    // Cut to 127 and then padded to 128, so at least one zero ends the text: a name of 10 units is
    // followed by 118 zeros.
    w.resize(std::min<std::size_t>(w.size(), 127));
    w.resize(128, u'\0');
    return w;
}

}  // namespace os::display
