// Which catalogue games run, and which other programs are busy enough to spoil a benchmark: the rows of
// the game picker, the busy list offered for closing, and closing the chosen ones politely.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/mon/procs.h"

namespace bench {

struct BenchGame {
    std::string id, name, exe;
    bool running = false;
    bool operator==(const BenchGame&) const = default;
};

struct HeavyApp {
    std::string name, exe;
    float cpu = 0;
    std::uint32_t mem_mb = 0;
    std::string why;
    bool tick = false, can_close = false;
    bool operator==(const HeavyApp&) const = default;
};

inline constexpr std::size_t max_heavy = 8;

// The names (lower-cased) that belong to running processes; a process list that cannot be taken
// counts as nothing running.
std::vector<std::string> running(const std::vector<std::string>& exes);

// One row per catalogue game, running games first, each group in catalogue order. `found` holds the
// lower-case names that run.
std::vector<BenchGame> game_rows(const std::vector<std::string>& found);
// All the catalogue's executables, lower-cased, for one process-finder call.
std::vector<std::string> catalogue_exes();

// At most eight busy programs of the table, in its order; never the recorded program, the system's and
// launchers' own processes, the anti-cheat services, Korvelin or Defender's engine.
std::vector<HeavyApp> heavy_apps(const mon::ProcTable& table, std::string_view target);

// What closing needs; tests replace the parts.
struct ClosePorts {
    std::function<mon::ProcTable()> table = [] { return mon::process_table(); };
    std::function<void(std::string_view exe, bool force)> taskkill;  // default: System32's taskkill.exe
    std::function<void(std::chrono::milliseconds)> sleep;
    // which of the lower-case names run; nothing when the process list cannot be taken
    std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)> find;
};

// The busy list's closable entries whose executable is one of `exes` (ASCII case ignored), in list order.
std::vector<std::string> close_choice(const std::vector<HeavyApp>& busy, const std::vector<std::string>& exes);
// Asks each chosen program to close (its whole process tree; forced with `force`), waits 1.2 seconds
// and answers those still running, as the table wrote them. Whether they still run is asked of the whole
// process list, not of the busiest programs alone, so a survivor that is no longer among the busiest is
// not taken for closed; when the list cannot be taken every chosen program counts as still running.
std::vector<std::string> close_busy(const std::vector<std::string>& exes, bool force, std::string_view game,
                                    const ClosePorts& ports = {});

nlohmann::ordered_json to_json(const BenchGame& g);
nlohmann::ordered_json to_json(const HeavyApp& h);

}  // namespace bench
