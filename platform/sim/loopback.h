// The loopback host's HTTP/1.1 server: one thread polls every connection, reads each request head
// against an overall deadline, answers what it can at once (refusals, waits that end when something
// happens), and hands the rest to a small pool of workers that grows on demand.
//
// Bounds: a head must be whole within `head` of its first byte (of the accept for a new connection),
// at most `max_head` bytes; a body at most `max_body` bytes (413 past it). Connections that have not
// yet had a request let through by `screen` are "pending": past `pending` of them the oldest is closed,
// so a crowd of slow or silent clients cannot keep out a new one that sends its head at once. Parked
// waits are answered when `ready` has an answer (asked at every wake()), at their deadline, or dropped
// when their client goes away; past `waits` of them the oldest is answered early.
// With `same_user`, a connection from another user's process is closed as it is accepted.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sim::loopback {

using Clock = std::chrono::steady_clock;

struct Request {
    std::string method;
    std::string target;  // as sent
    std::string path;    // the target before '?'
    std::string query;   // after it
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;
    // The first header of that name (any case).
    [[nodiscard]] const std::string* header(std::string_view name) const;
    // Every header of that name, joined with `sep` (several Cookie lines).
    [[nodiscard]] std::string joined(std::string_view name, std::string_view sep) const;
    // The value of a query parameter, as sent (no decoding).
    [[nodiscard]] std::optional<std::string_view> param(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false;  // end the connection after it
};

struct Outbox;

// The answer to one request handed to a worker: given once, from any thread, now or later. It is
// dropped when the client has gone or the server has stopped.
class Reply {
public:
    Reply(std::weak_ptr<Outbox> box, std::uint64_t conn, std::uint64_t req)
        : box_(std::move(box)), conn_(conn), req_(req) {}
    void operator()(Response r) const;

private:
    std::weak_ptr<Outbox> box_;
    std::uint64_t conn_, req_;
    std::shared_ptr<bool> once_ = std::make_shared<bool>(false);  // under the outbox's lock
};

// An answer the loop gives by itself, without a worker.
struct Wait {
    Clock::time_point deadline;
    // Asked at each wake() (last false: nothing yet is fine) and at the deadline (last true: must answer).
    std::function<std::optional<Response>(bool last)> ready;
};
// Read the body, then serve() on a worker.
struct Work {};
using Route = std::variant<Response, Wait, Work>;

struct Handlers {
    // On the loop thread, once the head is read (no body yet); must be quick. A Wait or Work marks the
    // connection as one of a client we know (no longer pending).
    std::function<Route(const Request&)> screen;
    // On a worker, with the whole body.
    std::function<void(Request&, Reply)> serve;
};

struct Limits {
    std::chrono::milliseconds head{3000};
    std::chrono::milliseconds idle{5000};   // a kept connection waiting for its next request
    std::chrono::milliseconds body{30000};  // a body, from the end of its head
    std::size_t max_head = 64u << 10;
    std::size_t max_body = 16u << 20;
    std::size_t pending = 64;
    std::size_t open = 512;  // connections in all: past it a new one is closed at once
    std::size_t waits = 64;
    std::size_t workers = 8;
    std::chrono::milliseconds worker_idle{10000};  // an idle worker ends after this
    // Close at once a connection whose other end belongs to another user (the kernel's table of TCP
    // sockets tells; when it cannot be read, connections are taken).
    bool same_user = false;
};

struct Stats {
    std::size_t open = 0, pending = 0, waits = 0, workers = 0;
};

// A request head: the request line and the header lines, up to the blank line (excluded).
struct Head {
    Request req;
    std::optional<std::size_t> length;  // Content-Length
    bool keep = true;
};
// Reads a head as a client sent it; what it refuses comes back as the answer to send (400, 501, 505).
[[nodiscard]] std::expected<Head, Response> parse_head(std::string_view text);

// The user whose process holds the other end of a connection to 127.0.0.1, from /proc/net/tcp:
// nothing when the table cannot be read, -1 when the other end is not in it.
[[nodiscard]] std::optional<long long> peer_uid(int fd);

class Server {
public:
    // Listens on 127.0.0.1 (port 0: any free one) and starts the loop thread.
    [[nodiscard]] static std::expected<std::unique_ptr<Server>, std::string> start(Handlers handlers, Limits limits = {},
                                                                                   int port = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    [[nodiscard]] int port() const;
    // Asks every parked wait again (from any thread).
    void wake();
    [[nodiscard]] Stats stats() const;

    struct Impl;

private:
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim::loopback
