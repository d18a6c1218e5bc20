// WinHTTP, as the network tests use it: a session, then one request at a time with its connection,
// driven step by step (send, write the body, receive, status, read the body).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace os::transfer {

struct Target {
    std::string host;
    std::uint16_t port = 443;
    bool secure = true;  // TLS with the system's certificate checks (never relaxed)
};

// One request and the connection it was opened on; both handles close when the object goes.
class Request {
public:
    virtual ~Request() = default;
    // WinHttpSendRequest with extra header lines ("" for none) and the body's declared total length
    // (0 for no body).
    virtual bool send(std::string_view headers, std::uint64_t total_length) = 0;
    // WinHttpWriteData: the number of bytes written, nothing on failure.
    virtual std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    // WinHttpReceiveResponse.
    virtual bool receive() = 0;
    // The status code as a number, nothing when it cannot be read.
    virtual std::optional<std::uint32_t> status() = 0;
    // WinHttpReadData into `buf`: the number of bytes read, 0 once the body is complete, nothing on failure.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buf) = 0;
};

class Session {
public:
    virtual ~Session() = default;
    // WinHttpConnect and WinHttpOpenRequest (default HTTP version, no referrer, no accept types, the
    // secure flag when asked for); null when the request cannot be opened.
    virtual std::unique_ptr<Request> open(const Target& target, std::string_view verb, std::string_view path) = 0;
};

// WinHttpOpen with the user agent, first with the automatic proxy, then with the default proxy setting;
// the resolve, connect, send and receive time-outs all set to `timeout_ms`. Null when both opens fail.
std::unique_ptr<Session> session(std::string_view agent, std::uint32_t timeout_ms);

}  // namespace os::transfer
