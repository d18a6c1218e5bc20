// The system checkup on the simulated gaming PC: the whole `diagnose` command (every reading, the fifteen
// rows and the compact JSON answer), and its pure parts.
#include <benchmark/benchmark.h>

#include "app/src/diag/checkup.h"
#include "app/src/diag/commands.h"
#include "app/src/diag/smbios.h"
#include "lib/config/store.h"
#include "platform/os/firmware.h"
#include "platform/sim/machine.h"

namespace {

void Diagnose(benchmark::State& state) {
    sim::reset();
    cmd::json none = cmd::json::object();
    cmd::Args args("diagnose", none);
    for (auto _ : state) {
        auto a = diag::diagnose(args);
        auto text = store::compact(*a);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(Diagnose)->Unit(benchmark::kMicrosecond);

void SmbiosWalk(benchmark::State& state) {
    sim::reset();
    auto table = *os::firmware::table(os::firmware::rsmb, 0, 1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(diag::memory_modules(table));
}
BENCHMARK(SmbiosWalk);

}  // namespace

BENCHMARK_MAIN();
