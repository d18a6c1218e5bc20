/*
 * Picks the adapter that most likely carries the connection and reduces its system record to a
 * name, DNS servers, speed and kind. Selection works on a plain list, apart from the system query
 * that supplies it.
 */
#include "app/src/netsec/adapter.h"

#include <algorithm>

namespace netsec {

namespace {

Adapter convert(const os::net::Adapter& a) {
    Adapter out;
    out.name = a.friendly;
    std::size_t seen = 0;
    for (auto& d : a.dns) {
        // Counts entries before they are filtered, so skipped ones also use up the eight.
        if (seen++ == 8) break;
        bool v4 = d.family == 2 && d.length >= 16, v6 = d.family == 23 && d.length >= 28;
        if (!(v4 || v6) || d.text.empty() || d.text.starts_with("fec0")) continue;
        out.dns.push_back(d.text);
    }
    auto speed = std::min(a.transmit_speed, a.receive_speed);
    // The minimum is all ones only when both directions are unknown; otherwise 1,000,000,000 bit/s
    // becomes 1000.
    if (speed != ~0ull) out.mbps = speed / 1'000'000;
    out.kind = a.if_type == 6 ? Kind::cable : a.if_type == 71 ? Kind::wifi : Kind::other;
    return out;
}

}  // namespace

std::optional<Adapter> choose_adapter(const std::vector<os::net::Adapter>& list) {
    const os::net::Adapter* best = nullptr;
    std::uint32_t best_metric = 0;
    std::size_t n = std::min<std::size_t>(list.size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
        auto& a = list[i];
        if (a.oper_status != 1 || a.gateways.empty() || a.if_type == 24 || a.if_type == 131) continue;
        auto metric = std::min(a.ipv4_metric, a.ipv6_metric);
        // The strict comparison keeps the earlier adapter when metrics are equal.
        if (!best || metric < best_metric) {
            best = &a;
            best_metric = metric;
        }
    }
    if (!best) return std::nullopt;
    return convert(*best);
}

std::optional<Adapter> active_adapter() {
    auto list = os::net::adapters(ADAPTER_FLAGS);
    if (!list) return std::nullopt;
    return choose_adapter(*list);
}

}  // namespace netsec
