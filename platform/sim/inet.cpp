// ICMP echo, name lookup and TCP connection attempts of the simulated PC. Destinations beyond the PC
// answer from the latency model; connections to the loopback address are real, so that a server a test
// starts on 127.0.0.1 is reached as it would be on Windows.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/os/icmp.h"
#include "platform/os/sock.h"
#include "platform/sim/net_model.h"

namespace os::icmp {

namespace {

class SimHandle final : public Handle {
public:
    Reply echo(std::uint32_t addr, std::uint32_t timeout_ms) override {
        auto o = sim::netmodel::echo(addr);
        bool pace = sim::netmodel::pace();
        if (!o.answered || o.rtt > timeout_ms) {
            if (pace) sim::netmodel::wait(std::chrono::milliseconds(timeout_ms));
            return {};
        }
        if (pace) sim::netmodel::wait(std::chrono::milliseconds(o.rtt));
        return {true, o.rtt};
    }
};

}  // namespace

std::unique_ptr<Handle> open() { return std::make_unique<SimHandle>(); }

}  // namespace os::icmp

namespace os::sock {

std::optional<std::uint32_t> resolve_v4(std::string_view host) { return sim::netmodel::resolve(host); }

namespace {

std::optional<std::uint64_t> real_connect(std::uint32_t addr, std::uint16_t port, std::chrono::milliseconds timeout) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;  // already in network byte order
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) return std::nullopt;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, int(timeout.count())) != 1) return std::nullopt;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return std::nullopt;
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace

std::optional<std::uint64_t> connect_micros(std::uint32_t addr, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (sim::netmodel::loopback(addr)) return real_connect(addr, port, timeout);
    auto o = sim::netmodel::connect(addr);
    bool pace = sim::netmodel::pace();
    if (port != 443 || !o.answered || std::chrono::milliseconds(o.rtt) > timeout) {
        if (pace) sim::netmodel::wait(timeout);
        return std::nullopt;
    }
    if (pace) sim::netmodel::wait(std::chrono::milliseconds(o.rtt));
    return std::uint64_t(o.rtt) * 1000 + 180;
}

}  // namespace os::sock
