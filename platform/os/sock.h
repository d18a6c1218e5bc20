// Winsock: IPv4 name lookup and a timed TCP connection attempt.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace os::sock {

// A dotted IPv4 address ("192.168.1.1": four decimal parts 0..255, no leading zeros) as the 32-bit value
// in network order (the first part in the lowest byte); nothing for anything else. Portable.
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// getaddrinfo for IPv4 only: the first IPv4 address of the answer, in network byte order (the first
// octet in the lowest byte); nothing when the name has no IPv4 address or cannot be looked up.
[[nodiscard]] std::optional<std::uint32_t> resolve_v4(std::string_view host);

// One TCP connection attempt to addr:port: a stream socket switched to non-blocking, connect, then
// select on the write and the exception sets for at most `timeout`. Gives the elapsed time in
// microseconds when the socket became writable with no pending socket error; nothing when the attempt
// was refused, failed or timed out. The socket is closed before it returns.
[[nodiscard]] std::optional<std::uint64_t> connect_micros(std::uint32_t addr, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace os::sock
