// Time to draw one frame of the opening and copy it into the window's bitmap.
//   Intro: the square window at the DPI a 1920x1080 screen (96, window 335 px) and a 3840x2160 screen
//   (192, window 670 px) usually run at, at a busy moment (particles, sun and ring).
//   HandOver: the morph onto a main window that fills a 1920x1080 or 3840x2160 screen (the overlay is
//   that plus its margin, clipped to the screen), beside the memset of one frame of that screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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

// The anchor the hand-over is held to: writing one frame of the screen's size to memory.
double memset_ms(std::vector<std::uint8_t>& buf) {
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memset(buf.data(), i & 1, buf.size());
        benchmark::ClobberMemory();
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void Memset(benchmark::State& state) {
    std::vector<std::uint8_t> buf(std::size_t(state.range(0)) * std::size_t(state.range(1)) * 4, 1);
    int i = 0;
    for (auto _ : state) {
        std::memset(buf.data(), ++i & 1, buf.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buf.size()));
}
BENCHMARK(Memset)->Name("memset_frame/1920x1080")->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(Memset)->Name("memset_frame/3840x2160")->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A whole hand-over onto a main window that fills the screen, drawn into the window's bitmap at 144 Hz
// steps as the opening does, 9 times: each frame timed on its own; the time shown is one whole hand-over. The
// counters: the mean and the worst frame (and its progress), and the mean over the memset of one
// screen-sized frame measured in the same run (targets at 4K: within 3 times it, no frame over 7 ms).
void HandOver(benchmark::State& state) {
    float w = float(state.range(0)), h = float(state.range(1));
    auto ov = overlay(0, 0, w, h);
    std::vector<std::uint8_t> dib(std::size_t(ov->w) * ov->h * 4);
    std::vector<std::uint8_t> screen(std::size_t(w) * std::size_t(h) * 4, 1);
    double anchor = memset_ms(screen);
    float u = w >= 3840 ? 108 : 54;
    Circle start{ov->m + w / 2, ov->m + h / 2, u};
    Target target{ov->m, ov->m, w, h};
    auto clip = draw::Box{int(ov->m), int(ov->m), int(w), int(h)};  // the screen is the window
    std::vector<std::vector<double>> times;  // per frame, one per whole hand-over
    std::vector<float> progress;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(dib.begin(), dib.end(), std::uint8_t(0));
        auto morph = Morph::make(ov->w, ov->h, target, clip, u * 1.018f);
        auto surface = draw::Pixmap::wrap(dib, ov->w, ov->h);
        state.ResumeTiming();
        for (std::size_t k = 0;; ++k) {
            float e = float(k) / 144;
            float a = morph_progress(e);
            auto t0 = std::chrono::steady_clock::now();
            morph->draw(*surface, a, e, start);
            benchmark::DoNotOptimize(dib.data());
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (times.size() <= k) times.emplace_back(), progress.push_back(a);
            times[k].push_back(ms);
            if (a >= 1) break;
        }
    }
    // each frame's median over the runs, so that a moment the machine took the thread away does not count
    double sum = 0, worst = 0, worst_at = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        auto& v = times[k];
        std::sort(v.begin(), v.end());
        double ms = v[v.size() / 2];
        sum += ms;
        if (ms > worst) worst = ms, worst_at = progress[k];
    }
    int frames = int(times.size());
    double mean = sum / std::max(1, frames);
    state.counters["frame_ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["worst_at"] = worst_at;  // the progress of the worst frame
    state.counters["memset_ms"] = anchor;
    state.counters["x_memset"] = mean / anchor;
    std::string label = std::to_string(ov->w) + "x" + std::to_string(ov->h) + " overlay, " + std::to_string(frames) + " frames";
    if (w >= 3840) label += mean <= 3 * anchor && worst <= 7 ? "; 4K targets met" : "; 4K targets NOT met";
    state.SetLabel(label);
}
BENCHMARK(HandOver)->Name("handover/1920x1080")->Args({1920, 1080})->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(HandOver)->Name("handover/3840x2160")->Args({3840, 2160})->Iterations(9)->Unit(benchmark::kMillisecond);

// The once-per-hand-over set-up, made while the intro plays: the morph's paint rendered for the overlay.
void HandOverSetUp(benchmark::State& state) {
    float w = float(state.range(0)), h = float(state.range(1));
    auto ov = overlay(0, 0, w, h);
    for (auto _ : state) {
        auto m = Morph::make(ov->w, ov->h, {ov->m, ov->m, w, h}, std::nullopt, w >= 3840 ? 110 : 55);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(HandOverSetUp)->Name("handover_setup/1920x1080")->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(HandOverSetUp)->Name("handover_setup/3840x2160")->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
