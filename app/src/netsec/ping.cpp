/*
 * Sends ten echoes to one fixed host and turns the replies into average, jitter and loss, then
 * into a verdict with advice. Sampling, arithmetic and wording are separate steps, and the
 * arithmetic also serves the game-server rows.
 */
#include "app/src/netsec/ping.h"

#include <algorithm>
#include <chrono>

#include "app/src/net/echo.h"
#include "app/src/netsec/adapter.h"

namespace netsec {

// Lost samples count towards loss only. Replies of 20, 30 and 24 ms with one lost of 4 sent give
// an average of 74 / 3 = 24, a loss of 25 % and a jitter of (10 + 6) / 2 = 8.
PingStats ping_stats(const std::vector<Sample>& samples, std::uint32_t sent) {
    std::vector<std::uint32_t> r;
    for (auto& s : samples)
        if (s.ok) r.push_back(s.rtt);
    if (r.empty()) return {0, 0, 100};
    std::uint64_t k = r.size();
    // Taking the larger count keeps n at least k, so the unsigned n - k below cannot wrap.
    std::uint64_t n = std::max<std::uint64_t>(sent, samples.size());
    std::uint64_t sum = 0, moves = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        sum += r[i];
        // Subtracts the smaller from the larger because the values are unsigned. Neighbours are
        // successive replies, even if a lost one lay between them.
        if (i) moves += r[i] > r[i - 1] ? r[i] - r[i - 1] : r[i - 1] - r[i];
    }
    PingStats s;
    s.avg = std::uint32_t(sum / k);
    s.loss = std::uint32_t((n - k) * 100 / n);
    s.jitter = k > 1 ? std::uint32_t(moves / (k - 1)) : 0;
    return s;
}

namespace {

constexpr std::string_view why =
    "Ping is the time for a packet to reach the internet and come back. Jitter is how much that time jumps "
    "around, and loss is packets that never come back. For competitive games, steady matters more than low: "
    "jitter and loss cause rubber-banding and shots that don't register.";

}  // namespace

diag::Check ping_row(const std::vector<Sample>& samples, std::uint32_t sent, bool on_wifi) {
    diag::Check c{"ping", "Ping, jitter and loss", diag::CheckState::look, "", why, "", std::nullopt};
    auto s = ping_stats(samples, sent);
    // Division rounds down, so a single reply keeps loss under 100 and this branch means that none
    // came.
    if (s.loss == 100) {
        c.found = "No replies came back";
        c.fix = "Your connection may be down, or a firewall blocks ping. Try again in a moment.";
        return c;
    }
    c.found = std::to_string(s.avg) + " ms ping, " + std::to_string(s.jitter) + " ms jitter, " +
              std::to_string(s.loss) + "% loss (to 1.1.1.1)";
    // These limits mirror the advice tests below, so a row that fails here gets at least one
    // sentence of advice.
    if (s.loss == 0 && s.jitter < 11 && s.avg < 61) {
        c.state = diag::CheckState::ok;
        return c;
    }
    auto add = [&](std::string_view t) {
        if (!c.fix.empty()) c.fix += ' ';
        c.fix += t;
    };
    if (on_wifi) add("Use a cable if you can.");
    if (s.loss > 0 || s.jitter > 10) add("Pause downloads and streams on other devices, and restart your router.");
    if (s.avg > 60) add("If ping stays high, ask your provider, or check whether a VPN is on.");
    return c;
}

diag::Check ping_check(net::System& sys) {
    std::vector<Sample> samples;
    std::uint32_t sent = 0;
    bool on_wifi = false;
    // Without a handle nothing is sent, and the empty samples end as the "No replies" row.
    if (auto h = sys.icmp()) {
        for (int i = 0; i < 10; ++i) {
            if (i) sys.sleep(std::chrono::milliseconds(100));
            auto r = h->echo(net::ONE_ONE_ONE_ONE, 1000);
            samples.push_back({r.ok, r.rtt});
            ++sent;
        }
        h.reset();
        auto a = active_adapter();
        on_wifi = a && a->kind == Kind::wifi;
    }
    return ping_row(samples, sent, on_wifi);
}

diag::Check ping_check() { return ping_check(net::live()); }

}  // namespace netsec
