/*
 * Measures how much the ping rises while the line is full. load_test runs three phases through
 * measure: idle, download and upload. In a load phase, transfer threads add the bytes they move to
 * an atomic counter while the calling thread pings and reads that counter for the live throughput.
 * Medians of the pings give the grade, and each round writes to the live record, which another
 * thread may read at the same time.
 */
#include "app/src/net/load.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/src/net/echo.h"

namespace net {

using nlohmann::ordered_json;

void LiveRecord::set(std::string_view phase, std::uint32_t ms, double mbps, std::uint8_t pct) {
    BloatLive copy;
    {
        std::lock_guard lock(mu_);
        v_ = BloatLive{std::string(phase), ms, mbps, pct};
        copy = v_;
    }
    // Called on the copy with the lock released, so a watcher may call get without a deadlock.
    // watch itself is read without the lock, so assign it before any other thread calls set.
    if (watch) watch(copy);
}

BloatLive LiveRecord::get() const {
    std::lock_guard lock(mu_);
    return v_;
}

LiveRecord& live_record() {
    // Never deleted, so the reference stays valid for a thread that is still running while the
    // process shuts down.
    static LiveRecord* r = new LiveRecord;
    return *r;
}

void set_live(std::string_view phase, std::uint32_t ms, double mbps, std::uint8_t pct) {
    live_record().set(phase, ms, mbps, pct);
}

std::vector<std::uint8_t> load_buffer() {
    std::vector<std::uint8_t> buf(65536);
    // Any seed but zero works: xorshift maps zero to zero, which would fill the whole buffer with
    // zeros.
    std::uint32_t s = 2654435769u;
    for (auto& b : buf) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b = std::uint8_t(s);
    }
    return buf;
}

std::uint32_t median(std::vector<std::uint32_t> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // For 10, 20, 30, 40 the index is (4 - 0) / 2 = 2, giving 30; for five values it is (5 - 1) /
    // 2 = 2, the true middle.
    return v[(v.size() - v.size() % 2) / 2];
}

double throughput(std::uint64_t bytes, double seconds) {
    // Written as a negation so that a NaN is caught along with zero and negative times.
    if (!(seconds > 0)) return 0;
    // Multiplying by 10 before rounding keeps one decimal: 1,000,000 bytes in 3 seconds are 2.667
    // Mbit/s, rounded to 2.7.
    return std::round(double(bytes) * 8 / seconds / 1'000'000 * 10) / 10;
}

std::uint8_t progress(double elapsed, double duration, std::uint8_t start, std::uint8_t span) {
    double share = duration > 0 ? std::min(elapsed / duration, 1.0) : 1.0;
    // Halfway through the download phase, with start 24 and span 38, this is 0.5 * 38 + 24 = 43.
    double p = std::clamp(share * span + start, 0.0, 255.0);
    // 100 is shown only with the final "done": the last round of a phase can end past its deadline
    return std::uint8_t(std::min(std::trunc(p), 99.0));
}

std::string_view grade(std::uint32_t extra) {
    if (extra < 5) return "A+";
    if (extra < 30) return "A";
    if (extra < 60) return "B";
    if (extra < 200) return "C";
    if (extra < 400) return "D";
    return "F";
}

// Grades C, D and F share the last text, as would any grade not named above it.
std::string_view advice(std::string_view g) {
    if (g == "A+" || g == "A")
        return "Your router keeps ping steady even when the line is full. Downloads and streams in the house will "
               "barely touch your game.";
    if (g == "B")
        return "Ping rises a little when the line is busy. You may feel it in a match when someone streams or "
               "downloads. Turning on Smart Queue (SQM) in your router fixes most of it.";
    return "Ping jumps a lot when the line is busy, so a download or a video call in the house causes lag in your "
           "game. Turn on SQM in your router: it is called Smart Queue on eero and Ubiquiti, Adaptive QoS on ASUS, "
           "QoS on Netgear Nighthawk, and cake or fq_codel on OpenWrt. Set it to about 90% of the speeds measured "
           "here. If your router has none of these, the router from your provider is usually the cause.";
}

void load_thread(System& sys, const os::http::Target& speed, Clock::time_point deadline,
                 std::atomic<std::uint64_t>& counter, Load direction) {
    auto session = sys.http_session();
    // Without a session the thread ends and adds nothing; if this happens to all of them, the
    // phase reports 0 Mbit/s.
    if (!session) return;
    auto buf = load_buffer();
    int failures = 0;
    // failures is not reset by a success, so three failures over the whole phase end this thread.
    while (sys.now() < deadline && failures < 3) {
        bool down = direction == Load::down;
        auto req = session->open(speed, down ? "GET" : "POST", down ? "/__down?bytes=50000000" : "/__up");
        if (!req) {
            ++failures;
            continue;
        }
        if (down) {
            if (!req->send("", 0) || !req->receive() || req->status() != 200u) {
                ++failures;
                continue;
            }
            while (sys.now() < deadline) {
                auto n = req->read(buf);
                if (!n) {
                    ++failures;
                    break;
                }
                if (*n == 0) break;  // the whole body came
                // Added piece by piece so that measure sees the throughput while the transfer is
                // still running.
                counter += std::min(*n, buf.size());
            }
        } else {
            if (!req->send("Content-Type: application/octet-stream", UPLOAD_BYTES)) {
                ++failures;
                continue;
            }
            std::uint64_t written = 0;
            bool failed = false;
            // The deadline can cut an upload short. What was written still counts, but the request
            // is then dropped without asking for a response.
            while (sys.now() < deadline && written < UPLOAD_BYTES) {
                auto piece = std::size_t(std::min<std::uint64_t>(buf.size(), UPLOAD_BYTES - written));
                auto n = req->write(std::span<const std::uint8_t>(buf.data(), piece));
                if (!n) {
                    failed = true;
                    break;
                }
                auto w = std::min(*n, piece);
                written += w;
                counter += w;
            }
            if (failed) {
                ++failures;
                continue;
            }
            // The response is read only after the full announced length was sent. Its outcome is
            // ignored because the bytes are already counted.
            if (written == UPLOAD_BYTES) (void)req->receive();
        }
    }
}

PhaseResult measure(LoadContext& ctx, std::string_view phase, std::chrono::seconds duration, std::uint8_t start,
                    std::uint8_t span, Load load) {
    auto& sys = ctx.sys;
    PhaseResult out;
    auto t0 = sys.now();
    auto deadline = t0 + duration;
    // The threads hold references to this counter, the deadline and other locals, so they must be
    // joined before measure returns.
    std::atomic<std::uint64_t> counter{0};
    auto base_t = t0;
    std::uint64_t base_bytes = 0;
    auto secs = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };

    std::vector<std::thread> threads;
    if (load != Load::none)
        for (int i = 0; i < LOAD_THREADS; ++i) {
            try {
                threads.emplace_back([&] {
                    if (ctx.transfer)
                        ctx.transfer(deadline, counter, load);
                    else
                        load_thread(sys, ctx.speed, deadline, counter, load);
                });
            } catch (const std::system_error&) {
                break;  // fewer transfers: the phase still measures what the others move
            }
        }

    while (sys.now() < deadline) {
        // front is valid because icmp_echo returns one sample for n = 1 even when no ICMP handle
        // opens.
        auto echo = icmp_echo(sys, ONE_ONE_ONE_ONE, 1).front();
        auto now = sys.now();
        double elapsed = secs(now - t0);
        if (load != Load::none && elapsed < 1.0) {
            // Moving the base forward in each round of the first second leaves the slow start out
            // of both bytes and time. Pings from these rounds are not kept either.
            base_t = now;  // warm-up: the transfers are still opening
            base_bytes = counter.load();
        } else if (load == Load::none) {
            // A lost echo is left out at rest but counts as 1000 ms under load, where loss is a
            // sign of a full line.
            if (echo.ok) out.pings.push_back(echo.rtt);
        } else {
            out.pings.push_back(echo.ok ? echo.rtt : 1000);
        }
        double mbps = 0;
        if (load != Load::none && elapsed >= 1.0) mbps = throughput(counter.load() - base_bytes, secs(now - base_t));
        ctx.live.set(phase, echo.ok ? echo.rtt : 1000, mbps,
                     progress(elapsed, double(duration.count()), start, span));
        sys.sleep(std::chrono::milliseconds(200));
    }
    // Destroying a thread that is still joinable would end the process. Joining first also makes
    // the counter final before the result is computed.
    for (auto& t : threads) t.join();
    if (load != Load::none) out.mbps = throughput(counter.load() - base_bytes, secs(sys.now() - base_t));
    return out;
}

// Runs must not overlap on one live record, as their progress would mix; net_bloat_command ensures
// this with its busy flag.
std::expected<Bloat, std::string> load_test(LoadContext& ctx) {
    auto pre = icmp_echo(ctx.sys, ONE_ONE_ONE_ONE, 2);
    if (std::none_of(pre.begin(), pre.end(), [](auto& s) { return s.ok; }))
        return std::unexpected(std::string("1.1.1.1 did not answer. Check your connection, or a firewall may block ping."));
    ctx.live.set("idle", 0, 0, 0);
    using std::chrono::seconds;
    // Start and span chain the phases into one scale: 0 to 24, 24 to 62 and 62 to 100.
    auto idle = measure(ctx, "idle", seconds(5), 0, 24, Load::none);
    auto down = measure(ctx, "down", seconds(8), 24, 38, Load::down);
    auto up = measure(ctx, "up", seconds(8), 62, 38, Load::up);
    // One working direction is enough to go on. When both moved nothing, the live record is
    // cleared so that it does not stay in the "up" phase.
    if (down.mbps == 0 && up.mbps == 0) {
        ctx.live.set("", 0, 0, 0);
        return std::unexpected(std::string("Cloudflare's speed test could not be reached, so there was no load to test with."));
    }
    Bloat b;
    b.idle_ms = median(idle.pings);
    b.down_ms = median(down.pings);
    b.up_ms = median(up.pings);
    // The values are unsigned, so a ping lower than at rest must give 0 and not wrap around. With
    // 20 at rest, 55 down and 32 up, the rises are 35 and 12, and the larger one gives "B".
    auto rise = [&](std::uint32_t v) { return v > b.idle_ms ? v - b.idle_ms : 0u; };
    b.grade = grade(std::max(rise(b.down_ms), rise(b.up_ms)));
    b.down_mbps = down.mbps;
    b.up_mbps = up.mbps;
    b.advice = advice(b.grade);
    // Set directly because progress stops at 99, so 100 appears only once the result is ready.
    ctx.live.set("done", std::max(b.down_ms, b.up_ms), 0, 100);
    return b;
}

std::expected<Bloat, std::string> load_test() {
    LoadContext ctx{live(), live_record()};
    return load_test(ctx);
}

ordered_json to_json(const Bloat& b) {
    ordered_json j;
    j["idle_ms"] = b.idle_ms;
    j["down_ms"] = b.down_ms;
    j["up_ms"] = b.up_ms;
    j["grade"] = b.grade;
    j["down_mbps"] = b.down_mbps;
    j["up_mbps"] = b.up_mbps;
    j["advice"] = b.advice;
    return j;
}

ordered_json to_json(const BloatLive& l) {
    ordered_json j;
    j["phase"] = l.phase;
    j["ms"] = l.ms;
    j["mbps"] = l.mbps;
    j["pct"] = l.pct;
    return j;
}

}  // namespace net
