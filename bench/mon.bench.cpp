// The live monitor on the simulated PC with 300 processes: one mon_now and one mon_procs as the page
// calls them (pacing and the measured second included), and the work of each without the waits.
#include <benchmark/benchmark.h>

#include "app/src/cmd/dispatch.h"
#include "app/src/mon/commands.h"
#include "app/src/mon/procs.h"
#include "app/src/mon/sensors.h"
#include "platform/sim/machine.h"

namespace {

void busy_pc() {
    auto m = sim::default_pc();
    m.sensors.moving = true;
    for (std::uint32_t i = 0; m.processes.list.size() < 300; ++i) {
        sim::Proc p;
        p.pid = 30000 + i * 4;
        p.parent = 3104;
        p.exe = "worker" + std::to_string(i % 120) + ".exe";
        p.path = "C:\\Program Files\\Workers\\" + p.exe;
        // Loads run from 0 to 0.8 in steps of 0.05, then start over at i = 17.
        p.cpu = 0.05 * (i % 17);
        // The shift turns MiB into bytes: sizes go from 20 MiB at i = 0 to at most 219 MiB.
        p.working_set = std::uint64_t(20 + i % 200) << 20;
        // Every third process, from i = 0 on, has an empty description, so the table meets both
        // kinds.
        p.description = i % 3 ? "Worker " + std::to_string(i % 120) : "";
        m.processes.list.push_back(std::move(p));
    }
    sim::reset(std::move(m));
}

const cmd::json no_args = cmd::json::object();

void MonNow(benchmark::State& state) {
    busy_pc();
    for (auto _ : state) {
        cmd::Args args("mon_now", no_args);
        benchmark::DoNotOptimize(mon::commands::mon_now(args));
    }
}
// Wall time is reported because a paced call mostly sleeps, which processor time would miss. The
// fixed count keeps the run short.
BENCHMARK(MonNow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void MonNowWithoutPacing(benchmark::State& state) {
    busy_pc();
    auto src = mon::Sources::system();
    // Replaced before the Sensors are built from src, so that their reads use the sleep that
    // returns at once.
    src.clock.sleep = [](std::chrono::steady_clock::duration) {};
    mon::Sensors sensors(src);
    for (auto _ : state) benchmark::DoNotOptimize(mon::to_json(sensors.read()).dump());
}
BENCHMARK(MonNowWithoutPacing)->Unit(benchmark::kMicrosecond);

void MonProcs(benchmark::State& state) {
    busy_pc();
    for (auto _ : state) {
        cmd::Args args("mon_procs", no_args);
        benchmark::DoNotOptimize(mon::commands::mon_procs(args));
    }
}
// Each call waits out its measured second, so three iterations already take about three seconds.
BENCHMARK(MonProcs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void MonProcsWithoutTheSecond(benchmark::State& state) {
    busy_pc();
    auto src = mon::ProcSources::system();
    // Without the wait, what remains is the work of building the table and writing it out as JSON
    // text.
    src.sleep = [](std::chrono::milliseconds) {};
    for (auto _ : state) benchmark::DoNotOptimize(mon::to_json(mon::process_table(src)).dump());
}
BENCHMARK(MonProcsWithoutTheSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
