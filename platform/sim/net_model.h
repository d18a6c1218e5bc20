// The simulated PC's internet: how each destination answers echoes and connections (the routes of
// sim::Network), name lookup, and the load the speed test puts on the line. Addresses are IPv4 in
// network byte order (first octet in the lowest byte), as the seam takes them.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::netmodel {

struct Outcome {
    bool answered = false;
    std::uint32_t rtt = 0;  // ms
};

bool loopback(std::uint32_t addr);
std::optional<std::uint32_t> parse_v4(std::string_view text);

// IPv4 literals as they are, "localhost", and names that a route matches (given a synthetic address in
// 198.18.0.0/16 that leads back to that route). Nothing when offline or no route knows the name.
std::optional<std::uint32_t> resolve(std::string_view host);

// What one echo or one connection attempt to `addr` meets: deterministic for a given sequence of calls
// (each address has its own sequence), with the extra delay of a full line while transfers run.
Outcome echo(std::uint32_t addr);
Outcome connect(std::uint32_t addr);

// Whether simulated time passes (sleeping) or calls answer at once.
bool pace();
void wait(std::chrono::microseconds d);

// Speed-test transfers running now; pings rise while any run.
std::atomic<int>& active_down();
std::atomic<int>& active_up();

}  // namespace sim::netmodel
