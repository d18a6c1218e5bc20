// Everything the network tests ask of the system, behind one interface: the clock, sleeping, ICMP, name
// lookup, TCP connection attempts and HTTPS. The program uses live(); tests hand in their own, so that a
// test never sends anything beyond this machine and never waits in real time.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/os/http.h"
#include "platform/os/icmp.h"

namespace net {

using Clock = std::chrono::steady_clock;

class System {
public:
    virtual ~System() = default;
    // A monotonic clock: every elapsed time and cache age is measured on it.
    virtual Clock::time_point now() = 0;
    virtual void sleep(Clock::duration d) = 0;
    // An ICMP handle, null when none can be opened.
    virtual std::unique_ptr<os::icmp::Handle> icmp() = 0;
    // IPv4 address in network byte order, nothing when the name does not resolve.
    virtual std::optional<std::uint32_t> resolve(std::string_view host) = 0;
    // One timed TCP connection attempt: the elapsed microseconds on success.
    virtual std::optional<std::uint64_t> connect(std::uint32_t addr, std::uint16_t port,
                                                 std::chrono::milliseconds timeout) = 0;
    // An HTTP session (user agent "Korvelin", 5-second time-outs), null when none can be opened.
    virtual std::unique_ptr<os::http::Session> http_session() = 0;
};

// The real system, through the platform seam. Safe to use from several threads.
System& live();

}  // namespace net
