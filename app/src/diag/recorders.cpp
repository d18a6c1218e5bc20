/*
 * Finds which programs of the recorder table are running and closes chosen ones through taskkill.
 * Both paths turn table rows into executable names, ask find_processes about them and map the
 * answer back to display names by walking the table again, which keeps results in table order.
 */
#include "app/src/diag/recorders.h"

#include <algorithm>
#include <thread>

#include "app/src/diag/processes.h"
#include "app/src/diag/rows.h"
#include "platform/os/process.h"

namespace diag {

namespace {

std::vector<std::string_view> table_exes() {
    std::vector<std::string_view> out;
    for (auto& r : recorders()) out.push_back(r.exe);
    return out;
}

bool has(const std::vector<std::string>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::expected<std::vector<RunningRecorder>, std::string> recorders_running() {
    auto exes = table_exes();
    auto running = find_processes(exes);
    if (!running) return std::unexpected(std::string(no_process_list));
    std::vector<RunningRecorder> out;
    for (auto& r : recorders()) {
        if (!has(*running, r.exe)) continue;
        // A program can own several rows: with obs64.exe and obs32.exe both running, only the
        // obs64.exe row is kept, because it comes first.
        if (std::any_of(out.begin(), out.end(), [&](const RunningRecorder& x) { return x.name == r.name; })) continue;
        out.push_back({r.exe, r.name, r.sure});
    }
    return out;
}

// "OBS Studio" yields obs64.exe, obs32.exe and obs.exe, running or not. Since only table rows are
// returned, taskkill is never handed a name from outside the table.
std::vector<std::string_view> kill_list(const std::vector<std::string>& names) {
    std::vector<std::string_view> out;
    for (auto& r : recorders())
        if (has(names, r.name)) out.push_back(r.exe);
    return out;
}

// /IM selects by executable name and /T includes child processes. Without /F the program is merely
// asked to close, so it may stay open.
std::vector<std::string> taskkill_args(std::string_view exe, bool force) {
    std::vector<std::string> a{"/IM", std::string(exe), "/T"};
    if (force) a.emplace_back("/F");
    return a;
}

std::expected<std::vector<std::string>, std::string> recorders_close(const std::vector<std::string>& names, bool force,
                                                                     const Sleeper& sleep) {
    auto kill = kill_list(names);
    for (auto exe : kill) {
        // taskkill.exe from System32, no console window; its output goes to its own hidden console, never
        // into a pipe nobody reads. Exit code and failures are ignored: the process list below tells.
        os::proc::Launch l{"taskkill.exe", taskkill_args(exe, force), "open", true};
        (void)os::proc::run(l, std::chrono::seconds(60), true);
    }
    // Closing programs need a moment to exit; looking at once would report them as still running.
    // The wait happens even when kill is empty.
    sleep(std::chrono::milliseconds(900));
    auto still = find_processes(kill);
    if (!still) return std::unexpected(std::string(no_process_list));
    std::vector<std::string> out;
    for (auto& r : recorders())
        if (has(*still, r.exe) && !has(out, r.name)) out.emplace_back(r.name);
    return out;
}

std::expected<std::vector<std::string>, std::string> recorders_close(const std::vector<std::string>& names,
                                                                     bool force) {
    return recorders_close(names, force, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
}

nlohmann::ordered_json to_json(const RunningRecorder& r) {
    return {{"exe", r.exe}, {"name", r.name}, {"sure", r.sure}};
}

}  // namespace diag
