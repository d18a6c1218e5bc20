// IPv4 addresses as the ICMP and socket calls take them, and the echo series the game-server probe and
// the test under load share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/net/system.h"
#include "app/src/netsec/ping.h"

namespace net {

// Network byte order: the first octet in the lowest byte.
constexpr std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}
inline constexpr std::uint32_t ONE_ONE_ONE_ONE = ipv4(1, 1, 1, 1);

// Four decimal octets 0-255 separated by dots, nothing else (no blanks, no leading zeros, at most 15
// bytes); nothing otherwise.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string ipv4_text(std::uint32_t addr);

// n echoes to `addr` (2000 ms time-out each, 120 ms apart; a reply of 0 ms counts as 1 ms). When no ICMP
// handle can be opened, n failed samples and nothing is sent.
std::vector<netsec::Sample> icmp_echo(System& sys, std::uint32_t addr, std::uint32_t n);
std::vector<netsec::Sample> icmp_echo(std::uint32_t addr, std::uint32_t n);

}  // namespace net
