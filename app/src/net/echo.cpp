/*
 * Sends a series of ICMP echoes through the system interface and converts IPv4 addresses between
 * text and number.
 */
#include "app/src/net/echo.h"

#include <chrono>

#include "platform/os/sock.h"

namespace net {

std::optional<std::uint32_t> parse_ipv4(std::string_view t) { return os::sock::parse_ipv4(t); }

std::string ipv4_text(std::uint32_t a) {
    // The lowest byte is printed first, so 0x04030201 reads 1, 2, 3, 4 from left to right.
    return std::to_string(a & 255) + "." + std::to_string(a >> 8 & 255) + "." + std::to_string(a >> 16 & 255) + "." +
           std::to_string(a >> 24);
}

std::vector<netsec::Sample> icmp_echo(System& sys, std::uint32_t addr, std::uint32_t n) {
    std::vector<netsec::Sample> out;
    auto h = sys.icmp();
    if (!h) return std::vector<netsec::Sample>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The pause falls between echoes only, so a single echo returns without waiting.
        if (i) sys.sleep(std::chrono::milliseconds(120));
        auto r = h->echo(addr, 2000);
        out.push_back({r.ok, r.ok ? std::max<std::uint32_t>(r.rtt, 1) : 0});
    }
    return out;
}

std::vector<netsec::Sample> icmp_echo(std::uint32_t addr, std::uint32_t n) { return icmp_echo(live(), addr, n); }

}  // namespace net
