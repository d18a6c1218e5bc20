// Time to draw one frame of the opening and copy it into the window's bitmap.
//   Intro: the square window at the DPI a 1920x1080 screen (96, window 335 px) and a 3840x2160 screen
//   (192, window 670 px) usually run at, at a busy moment (particles, sun and ring).
//   HandOver: the morph onto a main window that fills a 1920x1080 or 3840x2160 screen (the overlay is
//   that plus its margin), early (the sun still inside the growing shape) and late.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/src/opening/scene.h"

namespace {

using namespace opening;

void Intro(benchmark::State& state) {
    auto dpi = unsigned(state.range(0));
    auto g = geometry(dpi, os::Rect{0, 0, 1920 * int(dpi) / 96, 1080 * int(dpi) / 96});
    auto surface = draw::Pixmap::make(g.side, g.side);
    std::vector<std::uint8_t> dib(std::size_t(g.side) * g.side * 4);
    float t = 0;
    for (auto _ : state) {
        draw_frame(*surface, 0.9f + t, g);  // particles still flying, the sun overshooting
        blit(*surface, dib);
        benchmark::DoNotOptimize(dib.data());
        t = t > 0.4f ? 0 : t + 1 / 60.0f;
    }
    state.SetLabel(std::to_string(g.side) + "x" + std::to_string(g.side));
}
BENCHMARK(Intro)->Name("opening_frame/1920x1080")->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(Intro)->Name("opening_frame/3840x2160")->Arg(192)->Unit(benchmark::kMillisecond);

void HandOver(benchmark::State& state) {
    float w = float(state.range(0)), h = float(state.range(1)), a = float(state.range(2)) / 100;
    auto ov = overlay(0, 0, w, h);
    auto surface = draw::Pixmap::make(ov->w, ov->h);
    std::vector<std::uint8_t> dib(std::size_t(ov->w) * ov->h * 4);
    float u = w >= 3840 ? 108 : 54;
    Circle start{ov->m + w / 2, ov->m + h / 2, u};
    Target target{ov->m, ov->m, w, h};
    auto morph = Morph::make(ov->w, ov->h, start, target);
    for (auto _ : state) {
        morph->draw(*surface, a, a * morph_seconds);
        blit(*surface, dib);
        benchmark::DoNotOptimize(dib.data());
    }
    state.SetLabel(std::to_string(ov->w) + "x" + std::to_string(ov->h) + " overlay, progress " + std::to_string(a).substr(0, 4));
}
BENCHMARK(HandOver)->Name("handover_frame/1920x1080")->Args({1920, 1080, 20})->Args({1920, 1080, 90})->Unit(benchmark::kMillisecond);
BENCHMARK(HandOver)->Name("handover_frame/3840x2160")->Args({3840, 2160, 20})->Args({3840, 2160, 90})->Unit(benchmark::kMillisecond);

// The once-per-hand-over set-up: the morph's paint rendered into the overlay.
void HandOverSetUp(benchmark::State& state) {
    float w = float(state.range(0)), h = float(state.range(1));
    auto ov = overlay(0, 0, w, h);
    for (auto _ : state) {
        auto m = Morph::make(ov->w, ov->h, {w / 2, h / 2, 54}, {ov->m, ov->m, w, h});
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(HandOverSetUp)->Name("handover_setup/1920x1080")->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(HandOverSetUp)->Name("handover_setup/3840x2160")->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
