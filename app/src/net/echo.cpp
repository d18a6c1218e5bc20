#include "echo.h"

#include <chrono>

namespace net {

std::optional<std::uint32_t> parse_ipv4(std::string_view t) {
    if (t.empty() || t.size() > 15) return std::nullopt;
    std::uint32_t out = 0;
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (i >= t.size() || t[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t begin = i;
        unsigned v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - begin < 3) v = v * 10 + unsigned(t[i++] - '0');
        std::size_t len = i - begin;
        if (len == 0 || v > 255 || (len > 1 && t[begin] == '0')) return std::nullopt;
        out |= v << (8 * part);
    }
    if (i != t.size()) return std::nullopt;
    return out;
}

std::string ipv4_text(std::uint32_t a) {
    return std::to_string(a & 255) + "." + std::to_string(a >> 8 & 255) + "." + std::to_string(a >> 16 & 255) + "." +
           std::to_string(a >> 24);
}

std::vector<netsec::Sample> icmp_echo(System& sys, std::uint32_t addr, std::uint32_t n) {
    std::vector<netsec::Sample> out;
    auto h = sys.icmp();
    if (!h) return std::vector<netsec::Sample>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i) sys.sleep(std::chrono::milliseconds(120));
        auto r = h->echo(addr, 2000);
        out.push_back({r.ok, r.ok ? std::max<std::uint32_t>(r.rtt, 1) : 0});
    }
    return out;
}

std::vector<netsec::Sample> icmp_echo(std::uint32_t addr, std::uint32_t n) { return icmp_echo(live(), addr, n); }

}  // namespace net
