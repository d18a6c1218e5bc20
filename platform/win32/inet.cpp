// ICMP echo over IP Helper, and name lookup and timed TCP connections over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <windows.h>

#include <chrono>

#include "platform/os/icmp.h"
#include "platform/os/sock.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::icmp {

namespace {

// Reaches IPv4 hosts in two ways: an ICMP echo with its round-trip time, and a TCP connection
// timed in microseconds. Addresses travel as 32-bit values in network byte order, so the result of
// resolve_v4 goes into echo or connect_micros unchanged. The ICMP side keeps one handle per
// object; the socket side starts Winsock on first use and opens one socket per call, closed on
// every return path. Time-outs and other failures give the same empty result.
void close_icmp(HANDLE h) { ::IcmpCloseHandle(h); }
using IcmpFile = win32::Owned<HANDLE, close_icmp, -1>;  // IcmpCreateFile: INVALID_HANDLE_VALUE

class WinHandle final : public Handle {
public:
    explicit WinHandle(IcmpFile h) : h_(std::move(h)) {}

    Reply echo(std::uint32_t addr, std::uint32_t timeout_ms) override {
        // room for one reply record and the 8 bytes of an ICMP error, aligned for the record
        alignas(ICMP_ECHO_REPLY) unsigned char reply[64] = {};
        static_assert(sizeof(ICMP_ECHO_REPLY) + 8 <= sizeof reply);
        char none = 0;
        DWORD n = ::IcmpSendEcho(h_.get(), IPAddr(addr), &none, 0, nullptr, reply, sizeof reply, timeout_ms);
        auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply);
        // A reply record can also carry an error, such as an unreachable host, so a nonzero count
        // alone does not mean the echo came back.
        if (n == 0 || r->Status != IP_SUCCESS) return {};
        return {true, r->RoundTripTime};
    }

private:
    IcmpFile h_;
};

}  // namespace

std::unique_ptr<Handle> open() {
    IcmpFile h(::IcmpCreateFile());
    if (!h) return nullptr;
    return std::make_unique<WinHandle>(std::move(h));
}

}  // namespace os::icmp

namespace os::sock {

namespace {

bool winsock() {
    // The static runs WSAStartup once even when threads race to it. A failure is remembered too,
    // so later calls do not try again.
    static const bool ok = [] {
        WSADATA d;
        return ::WSAStartup(MAKEWORD(2, 2), &d) == 0;  // kept for the life of the process
    }();
    return ok;
}

struct Socket {
    SOCKET s;
    ~Socket() {
        if (s != INVALID_SOCKET) ::closesocket(s);
    }
};

}  // namespace

std::optional<std::uint32_t> resolve_v4(std::string_view host) {
    if (!winsock() || host.empty()) return std::nullopt;
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* res = nullptr;
    if (::GetAddrInfoW(win32::wide(host).c_str(), nullptr, &hints, &res) != 0) return std::nullopt;
    std::optional<std::uint32_t> out;
    for (auto* a = res; a; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= sizeof(sockaddr_in)) {
            out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.S_un.S_addr;
            break;
        }
    ::FreeAddrInfoW(res);
    return out;
}

std::optional<std::uint64_t> connect_micros(std::uint32_t addr, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (!winsock()) return std::nullopt;
    auto t0 = std::chrono::steady_clock::now();
    Socket sock{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
    if (sock.s == INVALID_SOCKET) return std::nullopt;
    u_long nonblocking = 1;
    // Non-blocking mode makes connect return at once with WSAEWOULDBLOCK while the handshake goes
    // on, which leaves the time limit to select.
    if (::ioctlsocket(sock.s, FIONBIO, &nonblocking) != 0) return std::nullopt;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(port);
    sa.sin_addr.S_un.S_addr = addr;
    if (::connect(sock.s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
        return std::nullopt;
    // a refused connection shows up in the exception set, not the write set: wait on both
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(sock.s, &writable);
    FD_SET(sock.s, &failed);
    auto ms = timeout.count();
    // Splits the time-out into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval tv{long(ms / 1000), long(ms % 1000) * 1000};
    if (::select(0, nullptr, &writable, &failed, &tv) <= 0) return std::nullopt;
    if (FD_ISSET(sock.s, &failed) || !FD_ISSET(sock.s, &writable)) return std::nullopt;
    int err = 0;
    int len = sizeof err;
    // SO_ERROR holds the outcome of the pending connect, so only 0 here confirms that the
    // connection was made.
    if (::getsockopt(sock.s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 || err != 0)
        return std::nullopt;
    // The time runs from before the socket was created, so it includes socket set-up as well as
    // the handshake, but no name lookup.
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace os::sock
