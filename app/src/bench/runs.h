// The stored benchmark runs: bench.json in the data folder keeps the last 30, oldest first. Each run is
// saved whole with its statistics, the boosts that were on and the busy programs around it.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/bench/stats.h"

namespace bench {

struct Run {
    std::uint64_t id = 0;       // Unix milliseconds just before the recorder was started
    std::string game;           // catalogue id, "" for other programs
    std::string name;           // display name
    std::string exe;            // executable recorded (catalogue spelling for a catalogue game)
    std::string label;          // "before", "after" or ""
    std::uint64_t started = 0;  // id / 1000
    std::uint32_t secs = 0;     // length asked for
    Stats stats;
    std::vector<std::string> boosts;  // applied boost ids, ascending
    std::vector<std::string> heavy;   // busy programs that could be closed, at most 8
    std::vector<double> trace;        // frame times over the run, ms (bench::trace); none for older runs
    std::vector<double> curve;        // sorted frame-time curve, ms (bench::curve); none for older runs
    bool operator==(const Run&) const = default;
};

inline constexpr std::size_t max_runs = 30;

// "before", "after" or "".
bool label_ok(std::string_view label);

// JSON forms: a run, a list of runs (compact answers), and the whole file.
nlohmann::ordered_json run_json(const Run& r);
nlohmann::ordered_json runs_json(const std::vector<Run>& runs);
std::string store_text(const std::vector<Run>& runs);

// Whether every number of a run can be written and read back (the floats finite); a run that fails is
// never stored.
bool storable(const Run& r);

// The pure reader of bench.json's bytes: the runs oldest first, or nothing when the file is not one
// UTF-8 JSON object holding a list of well-typed runs (a key twice in one object, a wrong type, a number
// out of its range or not finite, trailing text).
std::optional<std::vector<Run>> parse_store(std::string_view bytes);

std::filesystem::path store_path();

// The stored runs, oldest first; a missing or unreadable file gives none.
std::vector<Run> load();
// Writes the list through the atomic save; a file that exists but cannot be read is first kept aside as
// "bench.json.bad-<unix seconds>". The error is the system's text.
[[nodiscard]] std::expected<void, std::string> save(const std::vector<Run>& runs);
// Appends and keeps the last 30.
void push(std::vector<Run>& runs, Run run);
std::vector<Run> newest_first(const std::vector<Run>& runs);

// Held around every load-change-save of bench.json, so that a label change, a deletion and the end of a
// recording cannot undo each other's save.
std::unique_lock<std::mutex> lock_store();

// The commands' work on the stored runs: the list newest first, or a sentence.
[[nodiscard]] std::expected<std::vector<Run>, std::string> relabel(std::uint64_t id, std::string_view label);
[[nodiscard]] std::expected<std::vector<Run>, std::string> remove(std::uint64_t id);
// Appends a finished run and saves; on the save's error the run is not kept.
[[nodiscard]] std::expected<void, std::string> keep(Run run);

inline constexpr std::string_view text_unknown_label = "Unknown label.";
inline constexpr std::string_view text_run_gone = "That run is gone.";

}  // namespace bench
