// One HTTPS request to port 443 of a host, and its answer. The caller has checked the host and path;
// the transport speaks TLS 1.2 or newer only, verifies the server's certificate, follows no redirect
// (it reports the Location header instead) and stops reading once the body would pass `max`.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace os::http {

struct Request {
    std::string_view method;      // "GET", "POST", ...
    std::string_view host;        // letters, digits, '-' and '.' only
    std::string_view path;        // begins with '/', printable ASCII
    std::string_view headers;     // extra header lines, each ending in CR LF
    std::string_view body;        // sent as is; may be empty
    std::string_view user_agent;
    std::uint64_t max = 0;        // the largest body accepted, in bytes
};

struct Response {
    std::uint16_t status = 0;  // 0 when the status line could not be read as a number
    std::string location;      // the Location header, "" when absent
    std::string body;
};

enum class Failure {
    unreachable,  // no session, connection, request, or the send/receive failed (time-outs, TLS)
    too_big,      // the body would have been longer than `max`
    short_read,   // the answer had begun, then reading its body failed
};

// Blocks the calling thread. Time-outs: 10 s to resolve, 10 s to connect, 20 s to send, 30 s for each
// receive. A partial body is never returned.
std::expected<Response, Failure> send(const Request& r);

}  // namespace os::http
