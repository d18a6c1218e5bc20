// The test under load: the ping to 1.1.1.1 while the line rests, while four downloads fill it and while
// four uploads do, graded by the worst rise. The page follows it through the live record.
#pragma once
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/net/system.h"

namespace net {

// The public speed-test service: GET /__down?bytes=N answers N bytes, POST /__up takes a body.
inline constexpr std::string_view SPEED_TEST_HOST = "speed.cloudflare.com";
inline constexpr std::uint64_t UPLOAD_BYTES = 20'000'000;
inline constexpr int LOAD_THREADS = 4;

struct BloatLive {
    std::string phase;      // "idle", "down", "up", "done" or ""
    std::uint32_t ms = 0;   // the latest ping (1000 when lost); the worst median once done
    double mbps = 0;        // the running phase's throughput, one decimal
    std::uint8_t pct = 0;   // progress of the whole test
    bool operator==(const BloatLive&) const = default;
};

struct Bloat {
    std::uint32_t idle_ms = 0, down_ms = 0, up_ms = 0;
    std::string grade;
    double down_mbps = 0, up_mbps = 0;
    std::string advice;
};

enum class Load { none, down, up };

// The live record, written by the test's thread and read by the page's poll; each access holds the lock
// only to copy the four values.
class LiveRecord {
public:
    void set(std::string_view phase, std::uint32_t ms, double mbps, std::uint8_t pct);
    BloatLive get() const;
    // Sees every write, after the lock is released (tests follow the progress with it).
    std::function<void(const BloatLive&)> watch;

private:
    mutable std::mutex mu_;
    BloatLive v_;
};
LiveRecord& live_record();  // the process-wide one
void set_live(std::string_view phase, std::uint32_t ms, double mbps, std::uint8_t pct);

struct PhaseResult {
    std::vector<std::uint32_t> pings;  // ms, in time order
    double mbps = 0;
};

// The body of one transfer thread: runs until the deadline, adding the bytes it moves to the counter.
using Transfer = std::function<void(Clock::time_point deadline, std::atomic<std::uint64_t>& counter, Load direction)>;

// What one run of the test talks to.
struct LoadContext {
    System& sys;
    LiveRecord& live;
    os::http::Target speed{std::string(SPEED_TEST_HOST), 443, true};
    Transfer transfer;  // empty: load_thread over sys's HTTP session to `speed`
};

// One phase: 1-echo rounds 200 ms apart until the deadline; for a load phase 4 transfer threads run
// until the deadline and are joined before the phase ends, and the first second is a warm-up whose
// bytes do not count.
PhaseResult measure(LoadContext& ctx, std::string_view phase, std::chrono::seconds duration, std::uint8_t start,
                    std::uint8_t span, Load load);

// Repeated downloads or uploads until the deadline or the third failed request, adding every byte moved
// to `counter`.
void load_thread(System& sys, const os::http::Target& speed, Clock::time_point deadline,
                 std::atomic<std::uint64_t>& counter, Load direction);

// The 64 KiB buffer the uploads send: xorshift32 from the golden-ratio constant, low byte of each step.
std::vector<std::uint8_t> load_buffer();

// The upper middle of a sorted copy; 0 for an empty list.
std::uint32_t median(std::vector<std::uint32_t> v);
// Mbit/s with one decimal (half away from zero); 0 when no time has passed.
double throughput(std::uint64_t bytes, double seconds);
// The progress of a round: trunc(min(elapsed / duration, 1) * span + start), held below 100 until done.
std::uint8_t progress(double elapsed, double duration, std::uint8_t start, std::uint8_t span);
std::string_view grade(std::uint32_t extra_ms);
std::string_view advice(std::string_view grade);

[[nodiscard]] std::expected<Bloat, std::string> load_test(LoadContext& ctx);
[[nodiscard]] std::expected<Bloat, std::string> load_test();

nlohmann::ordered_json to_json(const Bloat& b);
nlohmann::ordered_json to_json(const BloatLive& l);

}  // namespace net
