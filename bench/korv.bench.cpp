// The Korv Mode agent's cost per tick on the simulated PC with 300 processes: the process snapshot and
// the decision (which looks every name up in the game catalogue), and the whole tick with the journal
// reread from the data folder. No game runs, the usual case between games.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/src/boost/journal.h"
#include "app/src/korv_mode/agent.h"
#include "platform/os/env.h"
#include "platform/sim/machine.h"

namespace {

void busy_pc() {
    auto m = sim::default_pc();
    // The loop counts the whole list, so the default PC's own processes are part of the 300 and i
    // ends below that.
    for (std::uint32_t i = 0; m.processes.list.size() < 300; ++i) {
        sim::Proc p;
        p.pid = 30000 + i * 4;
        p.parent = 3104;
        // Names repeat after 120: i = 120 gives worker0.exe again, with its own pid 30480. Several
        // processes therefore share a name.
        p.exe = "worker" + std::to_string(i % 120) + ".exe";
        p.path = "C:\\Program Files\\Workers\\" + p.exe;
        m.processes.list.push_back(std::move(p));
    }
    sim::reset(std::move(m));
}

boost::Korv automatic() {
    boost::Korv k;
    k.auto_ = true;
    k.hotkey = "ctrl+alt+a";
    return k;
}

void SnapshotAndDecision(benchmark::State& state) {
    busy_pc();
    auto k = automatic();
    korv_mode::AgentState st{"ctrl+alt+a", false, 0};
    std::uint64_t now = 0;
    for (auto _ : state) {
        auto seen = korv_mode::seen(os::proc::snapshot());
        // Time moves on by 2000 at each tick, so the first decision is made at 2000 and no two
        // share a time.
        benchmark::DoNotOptimize(korv_mode::decide(st, k, korv_mode::Event::tick, seen, now += 2000));
    }
}
BENCHMARK(SnapshotAndDecision)->Unit(benchmark::kMicrosecond);

void DecisionOnly(benchmark::State& state) {
    busy_pc();
    // Taken once, before timing starts, so the gap to SnapshotAndDecision is the price of the
    // snapshot. The call to seen stays inside the loop and is still counted.
    auto snap = os::proc::snapshot();
    auto k = automatic();
    korv_mode::AgentState st{"ctrl+alt+a", false, 0};
    std::uint64_t now = 0;
    for (auto _ : state) {
        auto seen = korv_mode::seen(snap);
        benchmark::DoNotOptimize(korv_mode::decide(st, k, korv_mode::Event::tick, seen, now += 2000));
    }
}
BENCHMARK(DecisionOnly)->Unit(benchmark::kMicrosecond);

void WholeTickWithJournal(benchmark::State& state) {
    busy_pc();
    auto dir = std::filesystem::temp_directory_path() / ("korvelin-bench-korv-" + std::to_string(os::process_id()));
    // Set before the save, so that the journal is written to and reread from this temporary
    // folder, whose name holds the process id to keep parallel runs apart.
    os::set_env("KORVELIN_DATA", dir.string());
    boost::Store s;
    s.korv = automatic();
    s.korv.pick = {"narvo", "power", "gamemode", "gamebar", "background"};
    s.korv.picked = true;
    // A true result means failure. After SkipWithError the loop below runs no iterations, and
    // control still reaches the removal of the folder.
    if (boost::save(s)) state.SkipWithError("the journal could not be saved");
    korv_mode::AgentState st{"ctrl+alt+a", false, 0};
    std::uint64_t now = 0;
    for (auto _ : state) {
        auto journal = boost::load();
        auto seen = korv_mode::seen(os::proc::snapshot());
        benchmark::DoNotOptimize(korv_mode::decide(st, journal.korv, korv_mode::Event::tick, seen, now += 2000));
    }
    // With an error code, remove_all reports a failure here instead of throwing, and the result is
    // ignored.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(WholeTickWithJournal)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
