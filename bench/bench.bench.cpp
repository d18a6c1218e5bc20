// The frame-time benchmark's own cost on a long recording: a 10-minute capture at 500 frames per second
// (300,000 frames, about 55 MB in PresentMon's layout) read from bytes and streamed from a file, and the
// statistics of its frames. Each prints the time, and the most heap memory in use at once while it ran
// (peak_heap_MB, above what was in use before) next to the process's peak resident size (maxrss_MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/src/bench/capture.h"
#include "app/src/bench/stats.h"
#include "platform/standin/presentmon_model.h"

namespace {

std::atomic<std::size_t> in_use{0}, peak{0};

void* counted(std::size_t n) {
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p) throw std::bad_alloc();
    *p = n;
    auto now = in_use.fetch_add(n) + n;
    for (auto was = peak.load(); now > was && !peak.compare_exchange_weak(was, now);) {}
    return reinterpret_cast<char*>(p) + 16;
}

void release(void* q) noexcept {
    if (!q) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
    in_use.fetch_sub(*p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

constexpr double minutes = 10, fps = 500;

const std::string& capture_text() {
    static const std::string text = [] {
        standin::Settings s;
        s.fps = fps;
        return standin::capture("cs2.exe", 4242, standin::frames(s, minutes * 60));
    }();
    return text;
}

// The capture as a file, removed when the benchmark ends.
const std::filesystem::path& capture_file() {
    struct File {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("korvelin-bench-capture-" + std::to_string(::getpid()) + ".csv");
        File() { std::ofstream(path, std::ios::binary) << capture_text(); }
        ~File() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const File file;
    return file.path;
}

// Runs the work once per iteration and reports its heap peak above what was in use before.
template <class F>
void measured(benchmark::State& state, std::size_t bytes, F&& work) {
    std::size_t worst = 0;
    for (auto _ : state) {
        const auto base = in_use.load();
        peak.store(base);
        work();
        worst = std::max(worst, peak.load() - base);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_heap_MB"] = double(worst) / (1 << 20);
    state.counters["maxrss_MB"] = double(ru.ru_maxrss) / 1024;
    if (bytes) state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void ReadCaptureBytes(benchmark::State& state) {
    const auto& text = capture_text();
    std::size_t frames = 0;
    measured(state, text.size(), [&] {
        auto r = bench::read_capture(text);
        frames = r ? r->size() : 0;
        benchmark::DoNotOptimize(r);
    });
    state.counters["frames"] = double(frames);
}
BENCHMARK(ReadCaptureBytes)->Unit(benchmark::kMillisecond);

void StreamCaptureFile(benchmark::State& state) {
    const auto& path = capture_file();
    measured(state, capture_text().size(), [&] { benchmark::DoNotOptimize(bench::read_capture_file(path)); });
}
BENCHMARK(StreamCaptureFile)->Unit(benchmark::kMillisecond);

void Statistics(benchmark::State& state) {
    auto frames = bench::read_capture(capture_text()).value();
    measured(state, 0, [&] { benchmark::DoNotOptimize(bench::stats(frames)); });
    state.counters["frames"] = double(frames.size());
}
BENCHMARK(Statistics)->Unit(benchmark::kMillisecond);

void FileToStatistics(benchmark::State& state) {
    const auto& path = capture_file();
    measured(state, capture_text().size(), [&] {
        auto frames = bench::read_capture_file(path);
        benchmark::DoNotOptimize(bench::stats(frames.value()));
    });
}
BENCHMARK(FileToStatistics)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
