/*
 * Matches the game catalogue against the running processes and picks from the process table the
 * programs that would disturb a benchmark. heavy_apps alone decides what counts as busy and what
 * may be closed. close_busy runs it again on a fresh table and passes the result through
 * close_choice, so a caller can close only what the list would offer at that moment. Names are
 * lower-cased before they are handed to the process finder, and nothing is stored between calls.
 */
#include "app/src/bench/busy.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "app/src/diag/processes.h"
#include "app/src/diag/recorders.h"
#include "app/src/games/catalogue.h"
#include "app/src/mon/text.h"
#include "app/src/text/text.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

namespace bench {

namespace {

using sv = std::string_view;

// Processes of Windows, drivers, anti-cheat services, launchers and this program, never listed as busy.
constexpr sv system_names[] = {
    "system", "registry", "smss.exe", "csrss.exe", "wininit.exe", "winlogon.exe", "services.exe", "lsass.exe",
    "svchost.exe", "dwm.exe", "explorer.exe", "fontdrvhost.exe", "sihost.exe", "ctfmon.exe", "taskhostw.exe",
    "runtimebroker.exe", "audiodg.exe", "conhost.exe", "searchhost.exe", "startmenuexperiencehost.exe",
    "shellexperiencehost.exe", "textinputhost.exe", "memory compression", "spoolsv.exe", "wudfhost.exe",
    "dllhost.exe", "lsaiso.exe", "securityhealthservice.exe", "securityhealthsystray.exe", "wmiprvse.exe",
    "dashost.exe", "applicationframehost.exe", "systemsettings.exe", "taskmgr.exe", "nvcontainer.exe",
    "nvdisplay.container.exe", "atieclxx.exe", "amdfendrsr.exe", "rtkauduservice64.exe", "vgc.exe", "vgtray.exe",
    "easyanticheat.exe", "easyanticheat_eos.exe", "beservice.exe", "beservice_x64.exe", "faceit.exe",
    "faceitservice.exe", "faceitclient.exe", "esportal.exe", "korvelin.exe", "narvo.exe", "presentmon.exe",
    "steam.exe", "steamwebhelper.exe", "steamservice.exe", "epicgameslauncher.exe", "epicwebhelper.exe",
    "riotclientservices.exe", "riotclientux.exe", "riotclientcrashhandler.exe", "battle.net.exe", "agent.exe",
    "eadesktop.exe", "eabackgroundservice.exe", "upc.exe", "ubisoftconnect.exe", "galaxyclient.exe",
    "xboxpcapp.exe", "gamingservices.exe",
};
// A missing comma would join two neighbouring names into one literal and still compile; the count
// catches that. It has to change with every name added or removed.
static_assert(std::size(system_names) == 69);

// Browsers count as busy from a lower memory use.
constexpr sv browsers[] = {"chrome.exe", "msedge.exe", "firefox.exe", "opera.exe",
                           "opera_gx.exe", "brave.exe", "vivaldi.exe", "arc.exe"};

constexpr float cpu_busy = 8.0f;
// Megabytes. A browser at 700 is listed with "Using 0.7 GB of memory." while an ordinary program
// at 700 with little processor use is not.
constexpr std::uint32_t mem_busy = 1500, mem_busy_browser = 600;

// Compares exactly, so the lists hold lower-case names and the caller must lower-case `s` first.
bool in(std::span<const sv> list, sv s) { return std::find(list.begin(), list.end(), s) != list.end(); }

// A float with a fixed number of decimals, exact halves to the even neighbour.
std::string fixed(float v, int decimals) {
    // The longest float has 39 digits before the point; with sign, point and one decimal that
    // makes 42 characters, so the calls here always fit.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

bool has_ascii_fold(const std::vector<std::string>& list, sv s) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& x) { return os::iequals_ascii(x, s); });
}

}  // namespace

std::vector<std::string> running(const std::vector<std::string>& exes) {
    std::vector<std::string> lower;
    lower.reserve(exes.size());
    for (auto& e : exes) lower.push_back(text::lower(e));
    auto found = diag::find_processes(lower);
    if (!found) return {};
    return std::move(*found);
}

std::vector<std::string> catalogue_exes() {
    std::vector<std::string> out;
    for (auto& g : games::all())
        for (auto e : g.exes) out.push_back(text::lower(e));
    return out;
}

std::vector<BenchGame> game_rows(const std::vector<std::string>& found) {
    std::vector<BenchGame> rows;
    for (auto& g : games::all()) {
        // The first executable stands in until a running one is found, so the catalogue must give
        // every game at least one.
        BenchGame r{std::string(g.id), std::string(g.name), std::string(g.exes.front()), false};
        for (auto e : g.exes)
            if (has_ascii_fold(found, e)) {
                r.exe = e;
                r.running = true;
                break;
            }
        rows.push_back(std::move(r));
    }
    // A plain partition could shuffle the rows; the stable one keeps catalogue order within both
    // groups.
    std::stable_partition(rows.begin(), rows.end(), [](const BenchGame& r) { return r.running; });
    return rows;
}

std::vector<HeavyApp> heavy_apps(const mon::ProcTable& table, std::string_view target) {
    const auto goal = text::lower(target);
    std::vector<HeavyApp> out;
    for (auto& p : table.procs) {
        // Counts listed entries, not table rows, so skipped programs take no place.
        if (out.size() == max_heavy) break;
        const auto exe = text::lower(p.exe);
        if (exe == goal || in(system_names, exe) || exe.starts_with("msmpeng")) continue;
        auto advice = mon::advise(exe);
        const bool windows = advice && advice->kind == "Windows";
        const bool recorder = advice && advice->kind == "Recorder";
        const bool browser = in(browsers, exe);
        const bool busy_cpu = p.cpu >= cpu_busy;
        const bool busy = busy_cpu || p.mem_mb >= mem_busy || (browser && p.mem_mb >= mem_busy_browser);
        HeavyApp h{p.name, p.exe, p.cpu, p.mem_mb, "", false, false};
        // Entries of this kind appear only when busy, carry the advice's own tip, and can be
        // neither ticked nor closed.
        if (busy && windows) {
            h.why = advice->tip;
        } else {
            // A recorder is listed even when idle. For the rest the processor comes before memory
            // as the reason: 12.5% together with 2000 MB gives "Using 12% of the processor."
            if (recorder) h.why = "Recording in the background costs frames.";
            else if (busy_cpu) h.why = "Using " + fixed(p.cpu, 0) + "% of the processor.";
            else if (busy) h.why = "Using " + fixed(float(p.mem_mb) / 1024.0f, 1) + " GB of memory.";
            else continue;
            h.can_close = true;
            h.tick = exe != "discord.exe";
        }
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<std::string> close_choice(const std::vector<HeavyApp>& busy, const std::vector<std::string>& exes) {
    std::vector<std::string> out;
    for (auto& h : busy)
        if (h.can_close && has_ascii_fold(exes, h.exe)) out.push_back(h.exe);
    return out;
}

std::vector<std::string> close_busy(const std::vector<std::string>& exes, bool force, std::string_view game,
                                    const ClosePorts& ports) {
    // The request is matched against a list built now, so a name that is excluded, no longer busy
    // or past the eighth place is dropped silently, and the answer does not mention it.
    auto chosen = close_choice(heavy_apps(ports.table(), game), exes);
    if (chosen.empty()) return {};
    for (auto& exe : chosen) {
        if (ports.taskkill) {
            ports.taskkill(exe, force);
        } else {
            // taskkill.exe from the system folder, without a console; its code is not looked at, the
            // process table below tells what is still open
            os::proc::Launch l{"taskkill.exe", diag::taskkill_args(exe, force), "open", true};
            (void)os::proc::run(l, std::chrono::seconds(60), true);
        }
    }
    // All requests go out before this one wait, so the programs share the 1.2 seconds instead of
    // adding them up.
    if (ports.sleep) ports.sleep(std::chrono::milliseconds(1200));
    else std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Kept in the same order as `chosen`: the last loop pairs the two by index to answer in the
    // table's spelling.
    std::vector<std::string> lower;
    for (auto& exe : chosen) lower.push_back(text::lower(exe));
    std::optional<std::vector<std::string>> left;
    if (ports.find) {
        left = ports.find(lower);
    } else if (auto f = diag::find_processes(lower)) {
        left = std::move(*f);
    }
    if (!left) return chosen;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (std::find(left->begin(), left->end(), lower[i]) != left->end()) out.push_back(chosen[i]);
    return out;
}

nlohmann::ordered_json to_json(const BenchGame& g) {
    return {{"id", g.id}, {"name", g.name}, {"exe", g.exe}, {"running", g.running}};
}

nlohmann::ordered_json to_json(const HeavyApp& h) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = h.name;
    j["exe"] = h.exe;
    j["cpu"] = mon::f32_json(h.cpu);
    j["mem_mb"] = h.mem_mb;
    j["why"] = h.why;
    j["tick"] = h.tick;
    j["can_close"] = h.can_close;
    return j;
}

}  // namespace bench
