// ICMP echo requests through IP Helper (IcmpCreateFile, IcmpSendEcho, IcmpCloseHandle).
#pragma once
#include <cstdint>
#include <memory>

namespace os::icmp {

struct Reply {
    bool ok = false;        // a reply came back with status success
    std::uint32_t rtt = 0;  // round trip in ms as Windows reports it (0 stays 0)
};

// One open ICMP handle; closed when the object goes. Usable from one thread at a time.
class Handle {
public:
    virtual ~Handle() = default;
    // One IcmpSendEcho: no payload, no IP options, a 64-byte reply buffer. `addr` is an IPv4 address in
    // network byte order (the first octet in the lowest byte), the form IcmpSendEcho takes.
    [[nodiscard]] virtual Reply echo(std::uint32_t addr, std::uint32_t timeout_ms) = 0;
};

// IcmpCreateFile; null when the handle cannot be opened.
[[nodiscard]] std::unique_ptr<Handle> open();

}  // namespace os::icmp
