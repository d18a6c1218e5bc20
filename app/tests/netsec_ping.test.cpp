// The ping check and the echo series the network tests share: statistics, the row's verdict and
// advice, and the two series' settings (count, gap, time-out, what a 0 ms reply counts as).
#include <gtest/gtest.h>

#include "app/src/net/echo.h"
#include "app/src/netsec/ping.h"
#include "app/tests/net_fakes.h"

namespace {

using netsec::PingStats;
using netsec::Sample;
using namespace std::chrono_literals;

// An answered echo. ok(0) is an answer that took less than a millisecond and is not the same as
// LOST, though both hold 0.
Sample ok(std::uint32_t rtt) { return {true, rtt}; }
const Sample LOST{false, 0};

// Expected values are ping, jitter and loss. Ping is the mean of the answers, jitter the mean step
// between neighbouring answers with lost ones skipped, and all three are cut to whole numbers.
TEST(PingStats, Table) {
    struct Case {
        std::vector<Sample> samples;
        std::uint32_t sent;
        PingStats want;
    };
    // First case: (20 + 30) / 2 = 25, one step of 10, and 1 lost of 3 gives 33%. A single answer
    // has no steps, so its jitter is 0. No samples at all count as 100% loss. In the falling
    // series the mean is 1001 / 3 = 333 and both steps are 499. Two times 4,000,000,000 does not
    // fit in 32 bits, so the sum needs a wider type.
    Case cases[] = {
        {{ok(20), LOST, ok(30)}, 3, {25, 10, 33}},
        {{ok(15), LOST, LOST, LOST, LOST, LOST, LOST, LOST, LOST, LOST}, 10, {15, 0, 90}},
        {std::vector<Sample>(10, LOST), 10, {0, 0, 100}},
        {{}, 0, {0, 0, 100}},
        {{ok(30), ok(20)}, 2, {25, 10, 0}},
        {{ok(10), ok(11), ok(12), ok(14)}, 4, {11, 1, 0}},  // jitter 4/3 rounds down
        {{ok(0), ok(0)}, 2, {0, 0, 0}},
        // a falling series must not wrap around when the differences are taken
        {{ok(500), ok(1), ok(500)}, 3, {333, 499, 0}},
        {{ok(4'000'000'000u), ok(4'000'000'000u)}, 2, {4'000'000'000u, 0, 0}},
        // fewer sent than samples counts the samples as sent: no division by zero, no wrap
        {{ok(10), ok(20)}, 0, {15, 10, 0}},
        {{ok(10), LOST, ok(20)}, 1, {15, 10, 33}},
    };
    for (auto& c : cases) EXPECT_EQ(netsec::ping_stats(c.samples, c.sent), c.want) << c.samples.size() << "/" << c.sent;
}

// The limits are 60 ms and 10 ms jitter, both still fine; 61 or 11 asks for a look. Each piece of
// advice has its own trigger and they are joined in a fixed order: the cable for any poor result
// on Wi-Fi, the router for jitter or loss, the provider for high ping.
TEST(PingRow, VerdictAndAdvice) {
    const std::string cable = "Use a cable if you can.";
    const std::string router = "Pause downloads and streams on other devices, and restart your router.";
    const std::string provider = "If ping stays high, ask your provider, or check whether a VPN is on.";
    struct Case {
        std::vector<Sample> samples;
        bool wifi;
        std::string found;
        diag::CheckState state;
        std::string fix;
    };
    auto steady = [](std::uint32_t ms) { return std::vector<Sample>(10, ok(ms)); };
    // The case with all three: answers of 90, 110 and 90 give 290 / 3 = 96 ms, two steps of 20 and
    // 25% loss. When nothing came back, one separate text replaces all of these, even on Wi-Fi.
    Case cases[] = {
        {{ok(60), ok(50), ok(60), ok(50)}, false, "55 ms ping, 10 ms jitter, 0% loss (to 1.1.1.1)", diag::CheckState::ok, ""},
        {steady(60), true, "60 ms ping, 0 ms jitter, 0% loss (to 1.1.1.1)", diag::CheckState::ok, ""},
        {steady(61), true, "61 ms ping, 0 ms jitter, 0% loss (to 1.1.1.1)", diag::CheckState::look,
         cable + " " + provider},
        {{ok(10), ok(21), ok(10), ok(21)}, false, "15 ms ping, 11 ms jitter, 0% loss (to 1.1.1.1)",
         diag::CheckState::look, router},
        {{ok(15), LOST, LOST, LOST, LOST, LOST, LOST, LOST, LOST, LOST}, false,
         "15 ms ping, 0 ms jitter, 90% loss (to 1.1.1.1)", diag::CheckState::look, router},
        {{ok(90), LOST, ok(110), ok(90)}, true, "96 ms ping, 20 ms jitter, 25% loss (to 1.1.1.1)",
         diag::CheckState::look, cable + " " + router + " " + provider},
        {std::vector<Sample>(10, LOST), true, "No replies came back", diag::CheckState::look,
         "Your connection may be down, or a firewall blocks ping. Try again in a moment."},
        {{}, false, "No replies came back", diag::CheckState::look,
         "Your connection may be down, or a firewall blocks ping. Try again in a moment."},
    };
    for (auto& c : cases) {
        auto row = netsec::ping_row(c.samples, std::uint32_t(c.samples.size()), c.wifi);
        EXPECT_EQ(row.id, "ping");
        EXPECT_EQ(row.name, "Ping, jitter and loss");
        EXPECT_EQ(row.found, c.found);
        EXPECT_EQ(row.state, c.state) << c.found;
        EXPECT_EQ(row.fix, c.fix) << c.found;
        EXPECT_EQ(row.open, std::nullopt);
    }
}

TEST(PingCheck, TenEchoesToOneOneOneOneOneSecondEach) {
    fake::Net sys;
    std::vector<std::uint32_t> to;
    int n = 0;
    sys.echo = [&](std::uint32_t addr) {
        to.push_back(addr);
        // The first echo answers in 0 ms and the third is lost; the other eight take 20 ms.
        return ++n == 3 ? fake::lost() : fake::reply(n == 1 ? 0 : 20);
    };
    auto row = netsec::ping_check(sys);
    EXPECT_EQ(to, std::vector<std::uint32_t>(10, net::ipv4(1, 1, 1, 1)));
    EXPECT_EQ(sys.timeouts, std::vector<std::uint32_t>(10, 1000));
    // Ten echoes have nine gaps: there is no wait after the last.
    EXPECT_EQ(sys.sleeps, std::vector<net::Clock::duration>(9, 100ms));
    // One ICMP handle serves the whole series.
    EXPECT_EQ(sys.handles, 1);
    // the reply of 0 ms is kept as 0: (0 + 20 * 8) / 9 = 17; jitter (20 + 0 ...) / 8 = 2
    EXPECT_EQ(row.found, "17 ms ping, 2 ms jitter, 10% loss (to 1.1.1.1)");
}

// Without a handle the check must not sit through the gaps either. The user sees the same row as
// when all echoes are lost.
TEST(PingCheck, NoIcmpHandleSendsNothingAndFindsNoReplies) {
    fake::Net sys;
    sys.icmp_opens = false;
    auto row = netsec::ping_check(sys);
    EXPECT_EQ(sys.echoes, 0);
    EXPECT_TRUE(sys.sleeps.empty());
    EXPECT_EQ(row.found, "No replies came back");
}

// The series behind the server probes differs from the ping check: 2000 ms time-out, 120 ms gaps,
// and a reply of 0 ms counted as 1.
TEST(IcmpEcho, CountGapsTimeoutsAndZeroAsOne) {
    fake::Net sys;
    int n = 0;
    sys.echo = [&](std::uint32_t) { return ++n == 2 ? fake::lost() : fake::reply(n == 1 ? 0 : 7); };
    auto s = net::icmp_echo(sys, net::ipv4(203, 0, 113, 9), 4);
    EXPECT_EQ(s, (std::vector<Sample>{ok(1), LOST, ok(7), ok(7)}));
    EXPECT_EQ(sys.timeouts, std::vector<std::uint32_t>(4, 2000));
    EXPECT_EQ(sys.sleeps, std::vector<net::Clock::duration>(3, 120ms));

    fake::Net none;
    none.icmp_opens = false;
    // The result still has one entry per echo asked for, all lost. Callers can therefore rely on
    // its length and will work out 100% loss.
    EXPECT_EQ(net::icmp_echo(none, net::ipv4(203, 0, 113, 9), 5), std::vector<Sample>(5, LOST));
    EXPECT_EQ(none.echoes, 0);
    EXPECT_TRUE(none.sleeps.empty());
}

// The parser takes exactly four decimal parts of 0 to 255, with no blanks, no extra text and no
// leading zero. Some other parsers read "01" as octal, so refusing it avoids two readings of one
// address.
TEST(Ipv4, ParseAndText) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> addr;
    };
    Case cases[] = {
        {"1.2.3.4", net::ipv4(1, 2, 3, 4)},
        {"255.255.255.255", net::ipv4(255, 255, 255, 255)},
        {"0.0.0.0", 0u},
        {"1.2.3", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"01.2.3.4x", std::nullopt},
        {"01.2.3.4", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1234.1.1.1", std::nullopt},
        {"", std::nullopt},
        {"a.b.c.d", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(net::parse_ipv4(c.text), c.addr) << c.text;
    EXPECT_EQ(net::ipv4_text(net::ipv4(203, 0, 113, 77)), "203.0.113.77");
    // the byte order IcmpSendEcho takes: the first octet in the lowest byte
    EXPECT_EQ(net::ONE_ONE_ONE_ONE, 0x01010101u);
    EXPECT_EQ(net::ipv4(127, 0, 0, 1), 0x0100007Fu);
}

}  // namespace
