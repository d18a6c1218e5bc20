// Cost of Narvo's scene on a 3840 x 2160 cover, per frame tick:
//   calm/<look>: 10 s of scene time at the tick period the covers use for that look (125 ms with a
//     sprite or an animated background, 33 ms with the bouncing logo, 1 s otherwise), each tick doing
//     what the Parts ask: on an animated frame the quarter-size background and the sharp rectangles,
//     otherwise the repaint of every invalidated rectangle in 256-row bands; the clock turns a minute
//     at 5 s. The counter per_frame is the CPU time of one tick on average.
//   full/<look>: the whole cover composed every frame, as a scene without partial redraw would.
//   memset_4k: clearing a 3840 x 2160 32-bit buffer, for scale.
//   Looks (the page's presets): catnap (black, no clock, cat), night (black, pixel clock, cat),
//   orbit (black, orbit clock, cat), warm (korvelin, minimal clock, cat), deep (ocean, flip clock, cat),
//   clock (black, minimal clock, nothing else), bounce (black, no clock, ball).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "companion/src/scene/pictures.h"
#include "companion/src/scene/tick.h"

namespace {

constexpr int W = 3840, H = 2160;

struct Look {
    const char* bg;
    const char* clk;
    const char* mid;
};
const Look looks[] = {{"black", "off", "cat"},  {"black", "pix", "cat"}, {"black", "orb", "cat"},
                      {"korvelin", "min", "cat"}, {"ocean", "flip", "cat"}, {"black", "min", "none"},
                      {"black", "off", "dvd"}};
const char* const names[] = {"catnap", "night", "orbit", "warm", "deep", "clock", "bounce"};

scene::Scene make(const Look& l) {
    config::Config c;
    c.bg = l.bg;
    c.clk = l.clk;
    c.mid = l.mid;
    return scene::Scene(c, scene::pictures(c, [](std::string_view) { return std::optional<std::string>(); }), W, H);
}

scene::Clock at(double T) {
    auto s = unsigned(10 * 3600 + 8 * 60 + 55 + T);
    return {s / 3600 % 24, s / 60 % 60, s % 60};
}

void paint(scene::Scene& s, const scene::Rect& r, double T, scene::Clock c) {
    for (auto& band : scene::paint_bands(r, s.W, s.H)) benchmark::DoNotOptimize(s.render(band, T, c).data());
}

void Calm(benchmark::State& state) {
    const Look& look = looks[state.range(0)];
    scene::Scene s = make(look);
    std::string_view mid = look.mid;
    double period = mid == "dvd" ? 0.033 : (mid == "cat" || mid == "led" || s.animated()) ? 0.125 : 1.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene::Stage st;
        scene::start_motion(s, st);
        paint(s, {0, 0, W, H}, 0, at(0));  // the first whole paint is not part of a calm frame
        double next_bg = 0, next_sprite = 0;
        scene::Clock last = at(0);
        std::uint64_t slot = 0;
        state.ResumeTiming();
        for (double T = period; T <= 10.0 + 1e-9; T += period, ++frames) {
            scene::Tick t;
            t.T = T;
            t.dt = float(period);
            t.now = at(T);
            t.last = last;
            std::uint64_t now_slot = scene::drift_slot(T);
            t.slot_changed = now_slot != slot;
            slot = now_slot;
            if (T >= next_bg) {
                t.bg_due = true;
                next_bg = T + (std::string_view(look.bg) == "rgb" ? 0.11 : 0.25);
            }
            if (T >= next_sprite) {
                t.sprite_due = true;
                next_sprite = T + 0.11;
            }
            auto plan = scene::tick(s, st, t);
            benchmark::DoNotOptimize(plan.background);
            for (auto& r : plan.invalid) paint(s, r, T, t.now);
            last = t.now;
        }
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(names[state.range(0)]);
}

void Full(benchmark::State& state) {
    scene::Scene s = make(looks[state.range(0)]);
    scene::Stage st;
    scene::start_motion(s, st);
    double T = 0;
    for (auto _ : state) {
        paint(s, {0, 0, W, H}, T, at(T));
        T += 0.125;
    }
    state.SetLabel(names[state.range(0)]);
}

void Memset4k(benchmark::State& state) {
    std::vector<std::uint8_t> buf(std::size_t(W) * H * 4);
    int v = 0;
    for (auto _ : state) {
        std::memset(buf.data(), v++ & 1, buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(Calm)->Name("scene_calm_3840x2160")->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(Full)->Name("scene_full_3840x2160")->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(Memset4k)->Name("memset_3840x2160")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
