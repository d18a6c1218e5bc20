// HTTP(S), the program's one request interface below the seam (WinHTTP on Windows): a session, then one
// request at a time on its own connection, driven step by step (send, write the body, receive, status,
// read the body). The transport checks certificates as the system does and never relaxes them. What
// the callers decide (which addresses, how big an answer may be, which redirects to follow) is above the
// seam, in web/.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace os::http {

struct Target {
    std::string host;
    std::uint16_t port = 443;
    bool secure = true;  // TLS with the system's certificate checks
};

struct Options {
    std::string_view agent;
    // resolve, connect, send and receive time-outs
    std::uint32_t resolve_ms = 5000, connect_ms = 5000, send_ms = 5000, receive_ms = 5000;
    // TLS 1.2 or newer only, and no redirect followed by the system (the caller sees the 3xx answer and
    // its Location); a session that cannot be held to these or to its time-outs is not opened
    bool strict = false;
    // no proxy at all, not even looked for: straight to the host (a server on this PC)
    bool direct = false;
};

// One request and the connection it was opened on; both close when the object goes.
class Request {
public:
    virtual ~Request() = default;
    // Sends the request line and headers: extra header lines ("" for none, each line ending in CR LF
    // or the last one without) and the body's declared total length (0 for no body).
    [[nodiscard]] virtual bool send(std::string_view headers, std::uint64_t total_length) = 0;
    // Part of the body: the number of bytes written, nothing on failure.
    [[nodiscard]] virtual std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    // Waits for the answer's headers.
    [[nodiscard]] virtual bool receive() = 0;
    // The status code, nothing when it cannot be read.
    [[nodiscard]] virtual std::optional<std::uint32_t> status() = 0;
    // The Location header, "" when absent.
    [[nodiscard]] virtual std::string location() = 0;
    // The declared Content-Length, nothing when absent.
    [[nodiscard]] virtual std::optional<std::uint64_t> content_length() = 0;
    // Part of the body into `buf`: the number of bytes read, 0 once the body is complete, nothing on
    // failure.
    [[nodiscard]] virtual std::optional<std::size_t> read(std::span<std::uint8_t> buf) = 0;
};

class Session {
public:
    virtual ~Session() = default;
    // Connects and opens a request (default HTTP version, no referrer, no accept types, the secure flag
    // when asked for); null when the request cannot be opened.
    [[nodiscard]] virtual std::unique_ptr<Request> open(const Target& target, std::string_view verb,
                                                        std::string_view path) = 0;
};

// WinHttpOpen with the user agent, first with the automatic proxy, then with the default proxy setting
// (with `direct`, no proxy), and the options; null when no session can be opened.
[[nodiscard]] std::unique_ptr<Session> session(const Options& options);

}  // namespace os::http
