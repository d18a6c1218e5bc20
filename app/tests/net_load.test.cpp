// The test under load: its arithmetic (median, grade, throughput, progress), the transfer threads over a
// scripted HTTP session, and whole runs on a virtual clock that take milliseconds, with the live record
// followed round by round.
#include <gtest/gtest.h>

#include <deque>

#include "app/src/net/commands.h"
#include "app/src/net/echo.h"
#include "app/src/net/load.h"
#include "app/tests/net_fakes.h"

namespace {

using namespace std::chrono_literals;
using net::BloatLive;
using net::Load;

TEST(LoadMath, Median) {
    struct Case {
        std::vector<std::uint32_t> v;
        std::uint32_t want;
    };
    // An even count takes the upper of the two middle values, with no averaging: {10, 11, 12, 13}
    // gives 12 and {1, 9} gives 9. Input order does not matter, and an empty list gives 0.
    Case cases[] = {{{}, 0}, {{5}, 5}, {{10, 11, 12, 13}, 12}, {{13, 10, 12, 11}, 12}, {{3, 1, 2}, 2},
                    {{1000, 20, 20}, 20}, {{7, 7}, 7}, {{1, 9}, 9}};
    for (auto& c : cases) EXPECT_EQ(net::median(c.v), c.want) << c.v.size();
}

TEST(LoadMath, GradeBoundariesAndAdvice) {
    struct Case {
        std::uint32_t extra;
        std::string_view grade;
    };
    // The values sit on both sides of each boundary: 5, 30, 60, 200 and 400 ms each belong to the
    // worse grade. The largest 32-bit value pins the open end of F.
    Case cases[] = {{0, "A+"},   {4, "A+"},   {5, "A"},   {29, "A"},  {30, "B"},   {59, "B"},       {60, "C"},
                    {199, "C"},  {200, "D"},  {399, "D"}, {400, "F"}, {980, "F"},  {0xFFFFFFFF, "F"}};
    for (auto& c : cases) EXPECT_EQ(net::grade(c.extra), c.grade) << c.extra;
    EXPECT_EQ(net::advice("A+"), net::advice("A"));
    EXPECT_TRUE(net::advice("A").starts_with("Your router keeps ping steady"));
    EXPECT_TRUE(net::advice("B").starts_with("Ping rises a little"));
    for (auto g : {"C", "D", "F"}) EXPECT_TRUE(net::advice(g).starts_with("Ping jumps a lot")) << g;
}

TEST(LoadMath, ThroughputRoundsToOneDecimalHalfAwayFromZero) {
    // Bytes become megabits per second: 12,500,000 * 8 / 1 s is 100 Mbit/s.
    EXPECT_EQ(net::throughput(12'500'000, 1.0), 100.0);
    EXPECT_EQ(net::throughput(6'250, 1.0), 0.1);  // 0.05 Mbit/s rounds up to 0.1
    // 6,249 bytes are 0.049992 Mbit/s, just under the half step, so the result drops to 0.0.
    EXPECT_EQ(net::throughput(6'249, 1.0), 0.0);
    // A zero or negative time gives 0 instead of an infinite or negative rate.
    EXPECT_EQ(net::throughput(1'000'000, 0.0), 0.0);
    EXPECT_EQ(net::throughput(1'000'000, -1.0), 0.0);
    EXPECT_EQ(net::throughput(0, 7.0), 0.0);
    EXPECT_EQ(net::throughput(90'000'000, 7.2), 100.0);
}

TEST(LoadMath, ProgressStaysBelowOneHundredUntilDone) {
    struct Case {
        double elapsed, duration;
        std::uint8_t start, span, want;
    };
    // The value is start + span * elapsed / duration, cut to a whole number: 4.9 of 5 s over a
    // span of 24 is 23.52, so 23. Running over time stops at the end of the span: 8.3 of 8 s gives
    // 62, not 63. The last phase would reach 100 at 8.0 s and is held at 99. A negative time is
    // not raised to zero: 24 - 4.75 gives 19.
    Case cases[] = {{0, 5, 0, 24, 0},      {4.9, 5, 0, 24, 23},   {5.2, 5, 0, 24, 24},  {0.1, 8, 24, 38, 24},
                    {8.3, 8, 24, 38, 62},  {7.9, 8, 62, 38, 99},  {8.0, 8, 62, 38, 99}, {9.5, 8, 62, 38, 99},
                    {-1, 8, 24, 38, 19}};
    for (auto& c : cases) EXPECT_EQ(net::progress(c.elapsed, c.duration, c.start, c.span), c.want) << c.elapsed;
}

TEST(LoadThread, BufferIsTheXorshiftSequence) {
    auto b = net::load_buffer();
    ASSERT_EQ(b.size(), 65536u);
    // The upload test expects the same eight bytes at the start of each body, so a change to the
    // generator has to change both places.
    EXPECT_EQ(std::vector(b.begin(), b.begin() + 8), (std::vector<std::uint8_t>{25, 62, 58, 181, 31, 55, 208, 191}));
    // A second call yields the same bytes, so the generator starts afresh each time and keeps no
    // state between calls.
    EXPECT_EQ(net::load_buffer(), b);
}

// One scripted transfer request that records what the load thread does with it; every write or read
// moves the virtual clock by `tick`.
struct Attempt {
    std::string verb, path, headers;
    // The declared length is the total passed to send(); it stays 0 for a download.
    std::uint64_t declared = 0, written = 0, read = 0;
    bool received = false, received_before_body_done = false;
    std::vector<std::uint8_t> first_bytes;
};

// The field order matters: the failure cases below fill this by position, so {200, 1, false, true}
// means status 200, a body of one byte, open works and send fails. A new field belongs at the end.
struct Script {
    std::uint32_t status = 200;
    std::uint64_t body = 50'000'000;
    bool open_fails = false, send_fails = false, read_fails = false, write_fails = false;
    net::Clock::duration tick = 1ms;
};

class Transfer final : public os::http::Request {
public:
    // The request keeps references only, so the clock, the attempt and the script must all outlive
    // it; Bench owns all three.
    Transfer(fake::Net& sys, Attempt& a, const Script& s) : sys_(sys), a_(a), s_(s) {}
    bool send(std::string_view headers, std::uint64_t total) override {
        a_.headers = headers;
        a_.declared = total;
        return !s_.send_fails;
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        // Time passes even when the write then fails. Without this step the virtual clock would
        // stand still and a deadline could not be reached.
        sys_.advance(s_.tick);
        if (s_.write_fails) return std::nullopt;
        if (a_.first_bytes.empty()) a_.first_bytes.assign(b.begin(), b.begin() + std::min<std::size_t>(b.size(), 8));
        a_.written += b.size();
        return b.size();
    }
    bool receive() override {
        a_.received = true;
        // A declared length of 0 leaves this false, so downloads, which send no body, never set
        // it.
        a_.received_before_body_done = a_.declared && a_.written < a_.declared;
        return true;
    }
    std::optional<std::uint32_t> status() override { return s_.status; }
    std::string location() override { return {}; }
    std::optional<std::uint64_t> content_length() override { return s_.body; }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        sys_.advance(s_.tick);
        if (s_.read_fails) return std::nullopt;
        // Once the whole body has been handed out, n is 0, which tells the reader that the body
        // has ended.
        auto n = std::size_t(std::min<std::uint64_t>(buf.size(), s_.body - a_.read));
        a_.read += n;
        return n;
    }

private:
    fake::Net& sys_;
    Attempt& a_;
    const Script& s_;
};

struct Bench {
    fake::Net sys;
    Script script;
    // This is a deque because each Transfer holds a reference to its Attempt, and adding to the
    // end of a deque leaves such references valid. A vector could move its elements and leave them
    // dangling.
    std::deque<Attempt> attempts;
    std::atomic<std::uint64_t> counter{0};
    Bench() {
        sys.route = [this](const os::http::Target& t, std::string_view verb, std::string_view path)
            -> std::unique_ptr<os::http::Request> {
            EXPECT_EQ(t.host, "speed.cloudflare.com");
            EXPECT_EQ(t.port, 443);
            EXPECT_TRUE(t.secure);
            // The attempt is recorded before the scripted open failure, so that failed opens are
            // counted too.
            auto& a = attempts.emplace_back();
            a.verb = verb;
            a.path = path;
            if (script.open_fails) return nullptr;
            return std::make_unique<Transfer>(sys, a, script);
        };
    }
    // The load thread's function runs here on the calling thread, so the attempts need no lock.
    // The deadline is on the virtual clock, which only the scripted reads and writes move.
    void run(Load dir, net::Clock::duration for_how_long) {
        net::load_thread(sys, os::http::Target{"speed.cloudflare.com", 443, true}, sys.now() + for_how_long, counter,
                         dir);
    }
};

TEST(LoadThread, UploadsNeverPastTheBodyAndReceiveOnlyAfterAFullOne) {
    Bench b;
    // 20,000,000 / 65,536 is 305.2, hence 306 writes and 306 ms per upload. Three uploads take 918
    // ms, which leaves about 80 ms for a fourth.
    b.run(Load::up, 1s);  // 306 writes of at most 64 KiB per upload, 1 ms each
    ASSERT_EQ(b.attempts.size(), 4u);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < b.attempts.size(); ++i) {
        auto& a = b.attempts[i];
        EXPECT_EQ(a.verb, "POST");
        EXPECT_EQ(a.path, "/__up");
        EXPECT_EQ(a.headers, "Content-Type: application/octet-stream");
        EXPECT_EQ(a.declared, 20'000'000u);
        EXPECT_LE(a.written, 20'000'000u);
        EXPECT_FALSE(a.received_before_body_done);
        EXPECT_EQ(a.first_bytes, (std::vector<std::uint8_t>{25, 62, 58, 181, 31, 55, 208, 191}));
        total += a.written;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.attempts[i].written, 20'000'000u);
        EXPECT_TRUE(b.attempts[i].received);
    }
    // the deadline ends the fourth part way, without receiving and without counting as a failure
    EXPECT_LT(b.attempts[3].written, 20'000'000u);
    EXPECT_FALSE(b.attempts[3].received);
    // The counter holds every byte written, including those of the upload that was cut short.
    EXPECT_EQ(b.counter, total);
}

TEST(LoadThread, DownloadsReadUntilTheDeadlineOrTheEnd) {
    Bench b;
    b.script.body = 200'000;  // four reads of 64 KiB or less, then a read of 0
    // Each body costs five reads, so 5 ms, and 50 ms has room for exactly ten requests.
    b.run(Load::down, 50ms);
    ASSERT_GE(b.attempts.size(), 2u);
    for (auto& a : b.attempts) {
        EXPECT_EQ(a.verb, "GET");
        EXPECT_EQ(a.path, "/__down?bytes=50000000");
        EXPECT_EQ(a.headers, "");
        EXPECT_EQ(a.declared, 0u);
        EXPECT_TRUE(a.received);
    }
    std::uint64_t total = 0;
    for (auto& a : b.attempts) total += a.read;
    EXPECT_EQ(b.counter, total);
    // completed bodies are no failures: the thread went on until the deadline (50 reads of 1 ms)
    EXPECT_EQ(b.attempts.size(), 10u);
}

TEST(LoadThread, ThreeFailuresEndTheThread) {
    struct Case {
        const char* what;
        Load dir;
        Script script;
    };
    Case cases[] = {
        {"open fails", Load::down, {200, 1, true}},
        {"send fails", Load::down, {200, 1, false, true}},
        {"status 503", Load::down, {503}},
        {"status 301", Load::down, {301}},
        {"read fails", Load::down, {200, 1, false, false, true}},
        {"upload send fails", Load::up, {200, 1, false, true}},
        {"write fails", Load::up, {200, 1, false, false, false, true}},
    };
    for (auto& c : cases) {
        Bench b;
        b.script = c.script;
        // The deadline is a virtual hour away, so only the failure limit can end the run. A failed
        // open, a failed send or a bad status does not move the clock at all; without the limit
        // those cases would loop forever.
        b.run(c.dir, 1h);
        EXPECT_EQ(b.attempts.size(), 3u) << c.what;
        // A write that fails adds nothing to the counter, and neither does the body of an answer
        // with a bad status.
        EXPECT_EQ(b.counter, 0u) << c.what;
    }
    // a status other than 200 reads nothing
    Bench redirect;
    redirect.script.status = 404;
    redirect.run(Load::down, 1h);
    for (auto& a : redirect.attempts) EXPECT_EQ(a.read, 0u);

    fake::Net no_session;  // no HTTP at all: the thread ends at once
    std::atomic<std::uint64_t> counter{0};
    // No route is set, so http_session() returns null. Nothing moves this clock, so the call has
    // to return without waiting for its deadline.
    net::load_thread(no_session, {"speed.cloudflare.com", 443, true}, no_session.now() + 1h, counter, Load::down);
    EXPECT_EQ(counter, 0u);
}

// A whole run on the virtual clock: the echo answers by the phase the live record shows.
struct LoadRun {
    fake::Net sys;
    net::LiveRecord live;
    std::vector<BloatLive> history;
    // The watch callback copies the phase here from each live record, and the echo script reads it
    // to choose its answer.
    std::string phase;
    std::function<os::icmp::Reply(const std::string& phase, int n)> echo;
    int n = 0;
    LoadRun() {
        // Besides keeping the history, this tells sleep() how many transfers to wait for. In a
        // load phase the clock must not move before all of them have registered, or their share of
        // the bytes would be missing from the throughput. Outside those phases the number is 0, so
        // that sleep() does not wait for transfers that will not come.
        live.watch = [this](const BloatLive& l) {
            history.push_back(l);
            phase = l.phase;
            sys.expect_transfers = l.phase == "down" || l.phase == "up" ? net::LOAD_THREADS : 0;
        };
        sys.echo = [this](std::uint32_t addr) {
            EXPECT_EQ(addr, net::ONE_ONE_ONE_ONE);
            // The echo number runs on across phases and includes the echoes sent before the test,
            // unless a test resets n.
            return echo(phase, n++);
        };
        sys.down_rate = 12'500'000;  // 100 Mbit/s
        sys.up_rate = 2'500'000;     // 20 Mbit/s
    }
    std::expected<net::Bloat, std::string> go() {
        net::LoadContext ctx{sys, live};
        // The clock-driven transfer takes the place of the HTTP one, so these runs need no route.
        ctx.transfer = sys.transfer();
        return net::load_test(ctx);
    }
    std::vector<BloatLive> of(std::string_view p) const {
        std::vector<BloatLive> out;
        for (auto& h : history)
            if (h.phase == p) out.push_back(h);
        return out;
    }
};

// Resting echoes are 20 ms with every fifth lost. Under download the answers are spread about
// evenly over 50, 60 and 70 ms, with every tenth lost. The losses count as 1000 and sort to the
// top, too few to move the median off 60.
os::icmp::Reply typical(const std::string& phase, int n) {
    if (phase == "down") {
        if (n % 10 == 0) return fake::lost();
        static constexpr std::uint32_t cycle[] = {60, 70, 50};
        return fake::reply(cycle[n % 3]);
    }
    if (phase == "up") return fake::reply(35);
    if (n % 5 == 4) return fake::lost();  // resting, and before the test
    return fake::reply(20);
}

TEST(LoadTest, WholeRunOnAVirtualClock) {
    LoadRun r;
    r.echo = typical;
    // The phases take 5, 8 and 8 virtual seconds, 21 in all.
    auto start = r.sys.now();
    auto b = r.go();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->idle_ms, 20u);
    EXPECT_EQ(b->down_ms, 60u);
    EXPECT_EQ(b->up_ms, 35u);
    // Download adds 60 - 20 = 40 ms and upload 35 - 20 = 15 ms. The larger rise decides, and 40
    // falls in B.
    EXPECT_EQ(b->grade, "B");
    EXPECT_EQ(b->down_mbps, 100.0);
    EXPECT_EQ(b->up_mbps, 20.0);
    EXPECT_TRUE(b->advice.starts_with("Ping rises a little"));
    EXPECT_EQ(net::to_json(*b).dump(),
              R"({"idle_ms":20,"down_ms":60,"up_ms":35,"grade":"B","down_mbps":100.0,"up_mbps":20.0,"advice":")" +
                  b->advice + "\"}");
    // 21 s of phases and the pre-check's one gap, in virtual time
    EXPECT_EQ(r.sys.now() - start, 21s + 120ms);

    // the live record: idle, down, up, then one "done"; progress never goes back and never shows 100 early
    ASSERT_FALSE(r.history.empty());
    // The first record is already the idle phase, so the echoes sent before the test publish
    // nothing.
    EXPECT_EQ(r.history.front(), (BloatLive{"idle", 0, 0, 0}));
    EXPECT_EQ(r.history.back(), (BloatLive{"done", 60, 0, 100}));
    std::uint8_t last = 0;
    std::string order;
    for (std::size_t i = 0; i < r.history.size(); ++i) {
        auto& h = r.history[i];
        EXPECT_GE(h.pct, last) << i;
        last = h.pct;
        if (h.phase != "done") {
            EXPECT_LT(h.pct, 100) << i;
        }
        // A letter is added only when the phase changes, so "idud" reads idle, down, up, done.
        if (order.empty() || order.back() != h.phase[0]) order += h.phase[0];
    }
    EXPECT_EQ(order, "idud");
    auto idle = r.of("idle");
    auto down = r.of("down");
    auto up = r.of("up");
    // Rounds are 200 ms apart, so the last idle one starts at 4.8 s: 4.8 / 5 * 24 is 23.04. The
    // last download round, at 7.8 s, gives 24 + 37.05, so 61.
    EXPECT_LE(idle.back().pct, 24);
    EXPECT_GE(idle.back().pct, 23);
    EXPECT_EQ(down.front().pct, 24);
    EXPECT_LE(down.back().pct, 62);
    EXPECT_GE(down.back().pct, 61);
    EXPECT_EQ(up.front().pct, 62);
    EXPECT_EQ(up.back().pct, 99);
    // resting shows no throughput; a load phase shows it once its warm-up second is over
    for (auto& h : idle) EXPECT_EQ(h.mbps, 0.0);
    EXPECT_EQ(down.front().mbps, 0.0);
    EXPECT_EQ(down.back().mbps, 100.0);
    EXPECT_EQ(up.back().mbps, 20.0);
    // lost echoes show as 1000 in the live record
    EXPECT_TRUE(std::any_of(down.begin(), down.end(), [](auto& h) { return h.ms == 1000; }));
}

TEST(LoadTest, MeasureRecordsLostEchoesOnlyUnderLoadAndSkipsTheWarmUp) {
    LoadRun r;
    // a fixed script: lost every third, otherwise the round number as the round trip
    r.echo = [](const std::string&, int n) { return n % 3 == 2 ? fake::lost() : fake::reply(std::uint32_t(n + 1)); };
    // Calling measure() directly skips the echoes before the test, so n starts at 0 with the first
    // round.
    net::LoadContext ctx{r.sys, r.live};
    ctx.transfer = r.sys.transfer();
    auto idle = net::measure(ctx, "idle", 1s, 0, 24, Load::none);
    // The third round (n = 2) is lost. At rest a lost echo is dropped, so four values remain from
    // five rounds.
    EXPECT_EQ(idle.pings, (std::vector<std::uint32_t>{1, 2, 4, 5}));  // rounds at 0, .2, .4, .6, .8 s
    EXPECT_EQ(idle.mbps, 0.0);
    // Numbering starts again at 0, so the warm-up takes n = 0 to 4 and the counted rounds are n =
    // 5 to 9.
    r.n = 0;
    auto down = net::measure(ctx, "down", 2s, 24, 38, Load::down);
    // rounds at 1.0 to 1.8 s count; the five before are the warm-up
    EXPECT_EQ(down.pings, (std::vector<std::uint32_t>{1000, 7, 8, 1000, 10}));
}

TEST(LoadTest, AllDownloadPingsLostIsAnF) {
    LoadRun r;
    // Only the download loses its echoes. The rise is 1000 - 20 = 980 ms, so F comes from that
    // direction alone.
    r.echo = [](const std::string& phase, int n) { return phase == "down" ? fake::lost() : typical(phase, n); };
    auto b = r.go();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->down_ms, 1000u);
    EXPECT_EQ(b->grade, "F");
    EXPECT_EQ(r.history.back(), (BloatLive{"done", 1000, 0, 100}));
}

TEST(LoadTest, DownMedianBelowIdleCountsAsNoRise) {
    LoadRun r;
    // Download is 10 ms below idle. The values are unsigned, so a plain 10 - 20 would wrap to a
    // huge number and grade F; the rise has to stop at 0.
    r.echo = [](const std::string& phase, int) { return fake::reply(phase == "down" ? 10 : phase == "up" ? 24 : 20); };
    auto b = r.go();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->grade, "A+");  // up rises by 4, down by nothing
}

TEST(LoadTest, OnlyTheUploadWorksStillGrades) {
    LoadRun r;
    r.echo = typical;
    // The transfers still register and wait for their deadline, but their counters stay at 0. One
    // direction with traffic is enough for a result.
    r.sys.down_rate = 0;
    auto b = r.go();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->down_mbps, 0.0);
    EXPECT_EQ(b->up_mbps, 20.0);
}

TEST(LoadTest, NoLoadAtAll) {
    LoadRun r;
    r.echo = typical;
    // With no bytes in either direction the run returns an error instead of a grade, and the live
    // record goes back to its blank state.
    r.sys.down_rate = r.sys.up_rate = 0;
    auto b = r.go();
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), "Cloudflare's speed test could not be reached, so there was no load to test with.");
    EXPECT_EQ(r.live.get(), (BloatLive{"", 0, 0, 0}));
}

TEST(LoadTest, NoEchoBeforeTheTestLeavesTheLiveRecordAlone) {
    LoadRun r;
    r.echo = [](const std::string&, int) { return fake::lost(); };
    r.live.set("done", 44, 0, 100);  // an earlier test's result
    // Setting the earlier result called the watch callback as well, so its entry is removed before
    // the run.
    r.history.clear();
    auto b = r.go();
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), "1.1.1.1 did not answer. Check your connection, or a firewall may block ping.");
    EXPECT_TRUE(r.history.empty());
    EXPECT_EQ(r.live.get(), (BloatLive{"done", 44, 0, 100}));
    // Two unanswered echoes are enough to give up, before any phase starts.
    EXPECT_EQ(r.sys.echoes, 2);

    LoadRun no_icmp;
    no_icmp.echo = typical;
    // An ICMP handle that cannot be opened fails the run too, even though the echo script would
    // have answered.
    no_icmp.sys.icmp_opens = false;
    EXPECT_FALSE(no_icmp.go());
}

TEST(LoadTest, LiveRecordAnswerShape) {
    // The dumped text pins the key order as well as the values, and shows that a zero rate is
    // still written as 0.0.
    EXPECT_EQ(net::to_json(BloatLive{}).dump(), R"({"phase":"","ms":0,"mbps":0.0,"pct":0})");
    EXPECT_EQ(net::to_json(BloatLive{"down", 61, 87.3, 40}).dump(), R"({"phase":"down","ms":61,"mbps":87.3,"pct":40})");
}

TEST(NetBloatCommand, OneAtATime) {
    nlohmann::ordered_json none = nlohmann::ordered_json::object();
    // The exchange sets the flag and returns its earlier value, so this line both checks that
    // nothing was running and takes the place of a running test.
    ASSERT_FALSE(net::bloat_busy().exchange(true));  // a test is running
    auto r = net::net_bloat_command(cmd::Args("net_bloat", none));
    EXPECT_EQ(r.error(), "The test is already running.");
    EXPECT_TRUE(net::bloat_busy());  // the refused call does not clear the running test's flag
    // The flag is shared by the whole process, so it is cleared here; otherwise a later command in
    // the same run would be refused.
    net::bloat_busy() = false;
}

}  // namespace
