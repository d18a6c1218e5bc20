// Processor time of a running Narvo: the companion's whole program (its message loop, frame ticks,
// partial repaints and the scene) on a thread of this process against the simulated PC, whose windows
// keep real pixmaps, at the real clock. After the fade-in and the start-up hint (7 s), the companion's
// thread is measured over 30 s (NARVO_BENCH_SECONDS sets another length):
//   narvo_two_4k/<look>: a 2560 x 1440 primary monitor and two 3840 x 2160 ones beside it, both covered
//   narvo_aside/<look>: a 2560 x 1440 primary and one 3840 x 2160 monitor whose cover is stepped aside
//     for a full-screen game (one foreground window can fill only one monitor, so this is the setup in
//     which every cover stands aside)
// Counter cpu_percent: the thread's processor time over the measured time (100 is one core busy).
// Looks: catnap (black, no clock, cat), clock (black, minimal clock, nothing else), bounce (black, no
// clock, ball), deep (ocean, flip clock, cat: an animated background).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <cstdlib>
#include <thread>

#include "companion/src/narvo/app.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/sim/machine.h"
#include "platform/sim/wnd.h"

namespace {

namespace fs = std::filesystem;

struct Look {
    const char* name;
    const char* bg;
    const char* clk;
    const char* mid;
};
const Look looks[] = {{"catnap", "black", "off", "cat"},
                      {"clock", "black", "min", "none"},
                      {"bounce", "black", "off", "dvd"},
                      {"deep", "ocean", "flip", "cat"}};

double seconds_of(clockid_t c) {
    timespec ts{};
    clock_gettime(c, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double measured_seconds() {
    if (const char* s = std::getenv("NARVO_BENCH_SECONDS")) return std::max(1.0, std::atof(s));
    return 30;
}

void run(benchmark::State& state, bool aside) {
    const Look& look = looks[state.range(0)];
    auto data = fs::temp_directory_path() / ("narvo-bench-" + std::to_string(os::process_id()));
    fs::create_directories(data);
    os::set_env("KORVELIN_DATA", data.string());
    config::Config cfg;
    cfg.bg = look.bg;
    cfg.clk = look.clk;
    cfg.mid = look.mid;
    (void)config::save(cfg, data);

    auto m = sim::default_pc();
    m.monitors = {{"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true}, {"\\\\.\\DISPLAY2", 2560, 0, 3840, 2160, false}};
    if (!aside) m.monitors.push_back({"\\\\.\\DISPLAY3", 6400, 0, 3840, 2160, false});
    if (aside) {
        sim::Window game;
        game.id = 0x900;
        game.cls = "UnrealWindow";
        game.pid = 4242;
        game.x = 2560;
        game.w = 3840;
        game.h = 2160;
        m.desktop.windows.push_back(game);
        m.desktop.foreground = game.id;
    }
    sim::reset(std::move(m));
    sim::wnd::configure();

    for (auto _ : state) {
        std::thread narvo([] { win::run(std::vector<std::string>{"--start"}); });
        clockid_t cpu{};
        pthread_getcpuclockid(narvo.native_handle(), &cpu);
        std::this_thread::sleep_for(std::chrono::seconds(7));  // the fade-in and the hint
        double c0 = seconds_of(cpu), w0 = seconds_of(CLOCK_MONOTONIC);
        std::this_thread::sleep_for(std::chrono::duration<double>(measured_seconds()));
        double c1 = seconds_of(cpu), w1 = seconds_of(CLOCK_MONOTONIC);
        state.SetIterationTime(w1 - w0);
        state.counters["cpu_percent"] = 100 * (c1 - c0) / (w1 - w0);
        std::size_t shown = 0;
        for (auto& w : sim::wnd::windows()) shown += w.cls == "KorvelinNarvoScreen" && w.visible;
        state.counters["covers_shown"] = double(shown);
        if (auto w = os::window::find("KorvelinNarvo")) os::window::post(*w, os::window::msg_close);
        narvo.join();
    }
    state.SetLabel(look.name);
    std::error_code ec;
    fs::remove_all(data, ec);
}

void TwoCovers(benchmark::State& state) { run(state, false); }
void Aside(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(TwoCovers)->Name("narvo_two_4k")->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(Aside)->Name("narvo_aside")->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
