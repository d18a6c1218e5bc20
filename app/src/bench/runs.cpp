/*
 * Converts benchmark runs to JSON and back, and changes the stored list by rewriting it whole. A
 * change takes the mutex from lock_store, loads the full list, edits it in memory and saves it, so
 * an edit reaches the disk only if the save succeeds. load and save do not lock by themselves;
 * whoever combines them must hold the lock across both. Reading is all or nothing: one malformed
 * run makes the whole text unreadable.
 */
#include "app/src/bench/runs.h"

#include <algorithm>
#include <cmath>

#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/json.h"

namespace bench {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view file_name = "bench.json";

// The keys here must stay the same as those in stats_from, which reads them back by name.
json stats_json(const Stats& s) {
    json j = json::object();
    j["frames"] = s.frames;
    j["secs"] = s.secs;
    j["avg_fps"] = s.avg_fps;
    j["low1"] = s.low1;
    j["low01"] = s.low01;
    j["avg_ms"] = s.avg_ms;
    j["p99_ms"] = s.p99_ms;
    j["stutters"] = s.stutters;
    return j;
}

using os::json::read_float;
using os::json::read_text;
using os::json::read_texts;
using os::json::read_unsigned;

bool read_u32(const json& o, const char* key, std::uint32_t& out) { return read_unsigned(o, key, out, UINT32_MAX); }

std::optional<Stats> stats_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Stats s;
    if (!read_u32(j, "frames", s.frames) || !read_float(j, "secs", s.secs) || !read_float(j, "avg_fps", s.avg_fps) ||
        !read_float(j, "low1", s.low1) || !read_float(j, "low01", s.low01) || !read_float(j, "avg_ms", s.avg_ms) ||
        !read_float(j, "p99_ms", s.p99_ms) || !read_u32(j, "stutters", s.stutters))
        return std::nullopt;
    return s;
}

// A list of at most `max` finite frame times of 0 to 5000 ms.
bool read_times(const json& o, const char* key, std::vector<double>& out, std::size_t max) {
    auto it = o.find(key);
    // A missing list is accepted and leaves `out` empty, so runs stored without a trace or curve
    // still load.
    if (it == o.end()) return true;
    // The length is checked before any value is copied: a trace of 600 values passes, one of 601
    // refuses the run.
    if (!it->is_array() || it->size() > max) return false;
    for (auto& x : *it) {
        if (!x.is_number()) return false;
        const double v = x.get<double>();
        if (!std::isfinite(v) || v < 0 || v > 5000) return false;
        // A bad value later in the list leaves the earlier ones in `out`; run_from then drops the
        // whole Run, so the partial list is not seen.
        out.push_back(v);
    }
    return true;
}

std::optional<Run> run_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Run r;
    if (!read_unsigned(j, "id", r.id, UINT64_MAX) || !read_text(j, "game", r.game) || !read_text(j, "name", r.name) ||
        !read_text(j, "exe", r.exe) || !read_text(j, "label", r.label) ||
        !read_unsigned(j, "started", r.started, UINT64_MAX) || !read_u32(j, "secs", r.secs) ||
        !read_texts(j, "boosts", r.boosts) || !read_texts(j, "heavy", r.heavy) ||
        !read_times(j, "trace", r.trace, trace_points) || !read_times(j, "curve", r.curve, curve_points))
        return std::nullopt;
    // Without a "stats" key the run keeps its zeroed defaults, but one that is present and
    // malformed refuses the run.
    if (auto it = j.find("stats"); it != j.end()) {
        auto s = stats_from(*it);
        if (!s) return std::nullopt;
        r.stats = *s;
    }
    return r;
}

}  // namespace

bool label_ok(std::string_view label) { return label == "before" || label == "after" || label.empty(); }

// ordered_json keeps insertion order, so the keys appear in the order they are assigned here.
json run_json(const Run& r) {
    json j = json::object();
    j["id"] = r.id;
    j["game"] = r.game;
    j["name"] = r.name;
    j["exe"] = r.exe;
    j["label"] = r.label;
    j["started"] = r.started;
    j["secs"] = r.secs;
    j["stats"] = stats_json(r.stats);
    j["boosts"] = r.boosts;
    j["heavy"] = r.heavy;
    j["trace"] = r.trace;
    j["curve"] = r.curve;
    return j;
}

json runs_json(const std::vector<Run>& runs) {
    json a = json::array();
    for (auto& r : runs) a.push_back(run_json(r));
    return a;
}

std::string store_text(const std::vector<Run>& runs) {
    json j = json::object();
    j["runs"] = runs_json(runs);
    return store::pretty(j);
}

// JSON has no form for NaN or infinity, so one such value would not come back as a number, and
// read_times or stats_from would then refuse the file.
bool storable(const Run& r) {
    const auto& s = r.stats;
    const auto finite = [](const std::vector<double>& v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
    };
    return std::isfinite(s.secs) && std::isfinite(s.avg_fps) && std::isfinite(s.low1) && std::isfinite(s.low01) &&
           std::isfinite(s.avg_ms) && std::isfinite(s.p99_ms) && finite(r.trace) && finite(r.curve);
}

std::optional<std::vector<Run>> parse_store(std::string_view bytes) {
    auto j = os::json::read(bytes);
    if (!j || !j->is_object()) return std::nullopt;
    std::vector<Run> runs;
    auto it = j->find("runs");
    // An object without "runs" is a valid empty store, unlike nullopt, which means unreadable;
    // save relies on that difference.
    if (it == j->end()) return runs;
    if (!it->is_array()) return std::nullopt;
    for (auto& x : *it) {
        auto r = run_from(x);
        if (!r) return std::nullopt;
        runs.push_back(std::move(*r));
    }
    return runs;
}

std::filesystem::path store_path() { return config::dir() / file_name; }

std::vector<Run> load() {
    auto text = store::read(store_path());
    if (!text) return {};
    // The caller cannot tell an unreadable file from an empty one here; save makes that
    // distinction again through its `readable` check.
    return parse_store(*text).value_or(std::vector<Run>{});
}

std::expected<void, std::string> save(const std::vector<Run>& runs) {
    // Every run is checked before the store is touched, so one unstorable run leaves the existing
    // file as it was.
    for (auto& r : runs)
        if (!storable(r)) return std::unexpected(std::string("These numbers cannot be stored."));
    auto readable = [](std::string_view old) { return parse_store(old).has_value(); };
    if (auto r = store::save(config::dir(), file_name, store_text(runs), readable); !r)
        return std::unexpected(r.error().text());
    return {};
}

void push(std::vector<Run>& runs, Run run) {
    runs.push_back(std::move(run));
    // With 31 runs after the append, the one at the front goes. The size test is needed because
    // end() - 30 would lie before begin() in a shorter list.
    if (runs.size() > max_runs) runs.erase(runs.begin(), runs.end() - max_runs);
}

std::vector<Run> newest_first(const std::vector<Run>& runs) { return {runs.rbegin(), runs.rend()}; }

// The returned lock must be kept in a named variable, since a discarded one unlocks at once. The
// mutex is not recursive, so relabel, remove and keep must not be called while holding it.
std::unique_lock<std::mutex> lock_store() {
    static std::mutex* mu = new std::mutex;  // never destroyed: a save may run while the process ends
    return std::unique_lock(*mu);
}

std::expected<std::vector<Run>, std::string> relabel(std::uint64_t id, std::string_view label) {
    if (!label_ok(label)) return std::unexpected(std::string(text_unknown_label));
    auto held = lock_store();
    auto runs = load();
    auto it = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.id == id; });
    // An unknown id is an error here and nothing is saved, whereas remove accepts one.
    if (it == runs.end()) return std::unexpected(std::string(text_run_gone));
    it->label = label;
    if (auto s = save(runs); !s) return std::unexpected(s.error());
    return newest_first(runs);
}

std::expected<std::vector<Run>, std::string> remove(std::uint64_t id) {
    auto held = lock_store();
    auto runs = load();
    // No match is not an error: the unchanged list is saved and returned. If several runs share
    // the id, all of them go.
    std::erase_if(runs, [&](const Run& r) { return r.id == id; });
    if (auto s = save(runs); !s) return std::unexpected(s.error());
    return newest_first(runs);
}

std::expected<void, std::string> keep(Run run) {
    // Refuses the new run before waiting for the lock or reading the file.
    if (!storable(run)) return std::unexpected(std::string("These numbers cannot be stored."));
    auto held = lock_store();
    auto runs = load();
    push(runs, std::move(run));
    return save(runs);
}

}  // namespace bench
