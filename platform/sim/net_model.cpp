/*
 * Turns a destination into a simulated answer using the machine's route list. resolve maps a host
 * name to a synthetic address that encodes the index of its route, and echo and connect later
 * decode it through route_for. meet then decides loss and delay from a per-address pseudo-random
 * sequence, adding queueing delay while the shared transfer counters are above zero.
 */
#include "platform/sim/net_model.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "platform/os/sock.h"
#include "platform/sim/machine.h"

namespace sim::netmodel {

namespace {

// Digits and dots alone mark a route for addresses; other non-empty text is a fragment to look for
// in host names.
bool is_address_match(const std::string& m) {
    return !m.empty() && m.find_first_not_of("0123456789.") == std::string::npos;
}

std::string text_of(std::uint32_t a) {
    return std::to_string(a & 255) + "." + std::to_string(a >> 8 & 255) + "." + std::to_string(a >> 16 & 255) + "." +
           std::to_string(a >> 24);
}

constexpr std::uint32_t synthetic_net = 198 | 18 << 8;  // 198.18.x.y

std::optional<SimRoute> route_for(const Network& n, std::uint32_t addr) {
    if ((addr & 0xFFFF) == synthetic_net) {
        std::size_t i = (addr >> 16 & 255) << 8 | addr >> 24;
        if (i < n.routes.size()) return n.routes[i];
        return std::nullopt;
    }
    auto text = text_of(addr);
    for (auto& r : n.routes) {
        if (!is_address_match(r.match)) continue;
        if (r.match == text || (r.match.back() == '.' && text.starts_with(r.match))) return r;
    }
    return std::nullopt;
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The next pseudo-random draw for an address; every address counts its own calls.
std::uint64_t draw(std::uint32_t addr) {
    static std::mutex mu;
    static std::map<std::uint32_t, std::uint64_t>* seq = new std::map<std::uint32_t, std::uint64_t>;
    std::lock_guard lock(mu);
    return mix(std::uint64_t(addr) << 32 | (*seq)[addr]++);
}

Outcome meet(std::uint32_t addr, bool tcp) {
    auto [online, route, line] = sim::read([&](const Machine& m) {
        return std::tuple(m.network.online, route_for(m.network, addr), m.network.line);
    });
    // Drawn before the checks, so failed attempts advance the address's sequence too.
    auto h = draw(addr);
    if (!online || !route || !(tcp ? route->tcp : route->icmp)) return {};
    if (h % 100 < route->loss) return {};
    std::int64_t rtt = route->ms;
    // With ms 20 and jitter 3, the remainder 0 to 6 less 3 gives 17 to 23 ms.
    if (route->jitter) rtt += std::int64_t((h >> 8) % (2 * route->jitter + 1)) - route->jitter;
    // a full line queues the packets behind the transfers
    if (active_down() > 0) rtt += line.down_bloat + std::int64_t((h >> 24) % (line.down_bloat / 3 + 1));
    // A bloat of 90 adds 90 to 120 ms, however many transfers run.
    if (active_up() > 0) rtt += line.up_bloat + std::int64_t((h >> 40) % (line.up_bloat / 3 + 1));
    return {true, std::uint32_t(std::max<std::int64_t>(rtt, 0))};
}

}  // namespace

bool loopback(std::uint32_t addr) { return (addr & 255) == 127; }

std::optional<std::uint32_t> parse_v4(std::string_view t) { return os::sock::parse_ipv4(t); }

std::optional<std::uint32_t> resolve(std::string_view host) {
    if (auto a = parse_v4(host)) return a;
    if (host == "localhost") return 127 | 1u << 24;
    return sim::read([&](const Machine& m) -> std::optional<std::uint32_t> {
        if (!m.network.online) return std::nullopt;
        // The index must fit the two low octets of the synthetic address, hence the limit of
        // 65536.
        for (std::size_t i = 0; i < m.network.routes.size() && i < 65536; ++i) {
            auto& r = m.network.routes[i];
            if (!is_address_match(r.match) && !r.match.empty() && host.find(r.match) != std::string_view::npos)
                return synthetic_net | std::uint32_t(i >> 8) << 16 | std::uint32_t(i & 255) << 24;
        }
        return std::nullopt;
    });
}

Outcome echo(std::uint32_t addr) {
    if (loopback(addr)) return {true, 0};
    return meet(addr, false);
}

Outcome connect(std::uint32_t addr) { return meet(addr, true); }

bool pace() {
    return sim::read([](const Machine& m) { return m.network.pace; });
}

void wait(std::chrono::microseconds d) {
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

std::atomic<int>& active_down() {
    static std::atomic<int> n{0};
    return n;
}

std::atomic<int>& active_up() {
    static std::atomic<int> n{0};
    return n;
}

}  // namespace sim::netmodel
