/*
 * Takes live readings, keeps the recent ones and turns a reading into JSON. sample reads the
 * process-wide sensors and stores a copy in the shared history, whose methods each take its lock,
 * so readers and writers may be on different threads.
 */
#include "app/src/mon/sample.h"

#include <cmath>

#include "app/src/mon/sensors.h"
#include "app/src/mon/text.h"

namespace mon {

namespace {

// Writes a missing value as null, so the key is still present in the object.
template <class T>
nlohmann::ordered_json opt(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const Sample& s) {
    nlohmann::ordered_json cpu = nlohmann::ordered_json::object();
    cpu["mhz"] = s.cpu.mhz;
    cpu["max_mhz"] = s.cpu.max_mhz;
    cpu["load"] = s.cpu.load;
    cpu["limit"] = opt(s.cpu.limit);
    cpu["throttled"] = s.cpu.throttled;
    cpu["temp_c"] = s.cpu.temp_c ? f32_json(*s.cpu.temp_c) : nullptr;
    auto gpus = nlohmann::ordered_json::array();
    for (auto& g : s.gpus) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["name"] = g.name;
        j["vendor"] = g.vendor;
        j["temp_c"] = opt(g.temp_c);
        j["clock_mhz"] = opt(g.clock_mhz);
        j["max_clock_mhz"] = opt(g.max_clock_mhz);
        j["load"] = opt(g.load);
        auto reasons = nlohmann::ordered_json::array();
        for (auto r : g.throttle_reasons) reasons.push_back(r);
        j["throttle_reasons"] = std::move(reasons);
        j["note"] = g.note ? nlohmann::ordered_json(*g.note) : nlohmann::ordered_json(nullptr);
        gpus.push_back(std::move(j));
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["cpu"] = std::move(cpu);
    out["gpus"] = std::move(gpus);
    out["cpu_temp_note"] = s.cpu_temp_note;
    return out;
}

void History::add(Sample s) {
    std::lock_guard lock(mu_);
    // Adding first and trimming after means the 151st reading pushes out the oldest.
    list_.push_back(std::move(s));
    while (list_.size() > limit) list_.pop_front();
}

std::vector<Sample> History::copy() const {
    std::lock_guard lock(mu_);
    // Copied under the lock, so the caller can walk the result while other threads keep adding.
    return {list_.begin(), list_.end()};
}

void History::clear() {
    std::lock_guard lock(mu_);
    list_.clear();
}

std::size_t History::size() const {
    std::lock_guard lock(mu_);
    return list_.size();
}

History& history() {
    static auto* h = new History;  // lives until the process ends; workers may still append
    return *h;
}

Sample sample() {
    // The read can wait on the counters, and it finishes before the history's lock is taken.
    auto s = sensors().read();
    history().add(s);
    return s;
}

}  // namespace mon
