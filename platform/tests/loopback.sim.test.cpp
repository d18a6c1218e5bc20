// The loopback host's server under slow, silent and malformed clients: the page's own requests are
// answered meanwhile, waits end when their client goes, heads and bodies are bounded.
#include "platform/sim/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace sim::loopback;
using namespace std::chrono_literals;

// A client socket of the test.
struct Client {
    int fd = -1;
    explicit Client(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client(Client&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool send(std::string_view bytes) const {
        while (!bytes.empty()) {
            auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }
    // Reads until `done` says the text is whole, the peer closes, or `limit` passes: the text and
    // whether the peer closed.
    std::pair<std::string, bool> read(std::function<bool(const std::string&)> done, std::chrono::milliseconds limit = 10s) const {
        std::string text;
        auto end = Clock::now() + limit;
        while (!done(text)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return {text, false};
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            char buf[65536];
            auto n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return {text, true};
            text.append(buf, std::size_t(n));
        }
        return {text, false};
    }
    // One whole answer (its head and its Content-Length body).
    std::string answer(std::chrono::milliseconds limit = 10s) const { return read(whole, limit).first; }

    static bool whole(const std::string& t) {
        auto end = t.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        auto cl = t.find("Content-Length: ");
        if (cl == std::string::npos || cl > end) return true;
        return t.size() >= end + 4 + std::stoul(t.substr(cl + 16));
    }
};

int status(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string body(const std::string& answer) {
    auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// The page's side of the test: requests with the cookie reach a worker, which echoes the body's size;
// "/events" waits until `events` is set; "/hold" waits on a worker until release().
struct Host {
    std::atomic<bool> events{false};
    std::mutex mu;
    std::condition_variable cv;
    bool held = true;
    std::unique_ptr<Server> server;

    explicit Host(Limits limits = {}) {
        Handlers h;
        h.screen = [this](const Request& req) -> Route {
            auto* cookie = req.header("cookie");
            if (!cookie || *cookie != "k=good") {
                Response r;
                r.status = 403;
                r.close = true;
                return r;
            }
            if (req.path == "/events")
                return Wait{Clock::now() + 20s, [this](bool last) -> std::optional<Response> {
                                if (!events.load() && !last) return std::nullopt;
                                Response r;
                                r.body = events.load() ? "event" : "none";
                                return r;
                            }};
            return Work{};
        };
        h.serve = [this](Request& req, Reply reply) {
            if (req.path == "/hold") {
                std::unique_lock l(mu);
                cv.wait(l, [&] { return !held; });
            }
            Response r;
            r.body = req.method + " " + req.target + " got " + std::to_string(req.body.size());
            reply(std::move(r));
        };
        server = std::move(Server::start(std::move(h), limits).value());
    }
    void release() {
        {
            std::lock_guard l(mu);
            held = false;
        }
        cv.notify_all();
    }
    int port() const { return server->port(); }

    // Waits (bounded) until the server's counts satisfy `ok`.
    bool until(std::function<bool(const Stats&)> ok) const {
        for (int i = 0; i < 500; ++i) {
            if (ok(server->stats())) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

constexpr std::string_view page_get = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: k=good\r\n\r\n";

TEST(LoopbackServer, ThePageIsAnsweredWhileSlowHeadsAndLongPollsHoldConnections) {
    Host host;
    EXPECT_EQ(host.server->stats().workers, 0u);  // no thread before the first request

    // 32 idle long-polls of the page, parked in the loop
    std::vector<Client> polls;
    for (int i = 0; i < 32; ++i) {
        polls.emplace_back(host.port());
        ASSERT_TRUE(polls.back().send("GET /events?after=3 HTTP/1.1\r\nCookie: k=good\r\n\r\n"));
    }
    ASSERT_TRUE(host.until([](const Stats& s) { return s.waits == 32; }));

    // 80 connections that send nothing at all (more than the bound of pending connections: the oldest
    // go), and 32 without the cookie sending one header line every two seconds
    std::vector<Client> silent;
    for (int i = 0; i < 80; ++i) silent.emplace_back(host.port());
    std::atomic<bool> stop{false};
    std::vector<Client> slow;
    for (int i = 0; i < 32; ++i) slow.emplace_back(host.port());
    std::thread drip([&] {
        for (auto& c : slow) (void)c.send("GET /index.html HTTP/1.1\r\n");
        for (int line = 0; !stop.load(); ++line) {
            for (int t = 0; t < 20 && !stop.load(); ++t) std::this_thread::sleep_for(100ms);
            for (auto& c : slow) (void)c.send("X-Slow-" + std::to_string(line) + ": 1\r\n");
        }
    });

    // meanwhile the page's requests, on new connections and on one kept connection, over 4.5 s: across
    // the slow clients' lines and past their head deadline
    Client kept(host.port());
    for (int round = 0; round < 9; ++round) {
        for (auto* c : {&kept, static_cast<Client*>(nullptr)}) {
            Client fresh(host.port());
            auto& client = c ? *c : fresh;
            auto t0 = Clock::now();
            ASSERT_TRUE(client.send(page_get));
            auto a = client.answer(5s);
            auto took = Clock::now() - t0;
            EXPECT_EQ(status(a), 200) << a;
            EXPECT_EQ(body(a), "GET /index.html got 0");
            EXPECT_LT(took, 1s) << "round " << round;
        }
        std::this_thread::sleep_for(500ms);
    }
    stop = true;
    drip.join();

    // the slow heads were closed at their deadline, with a word; the silent ones without one
    for (auto& c : slow) {
        auto [text, closed] = c.read([](const std::string&) { return false; }, 2s);
        EXPECT_TRUE(closed);
        EXPECT_EQ(status(text), 408) << text;
    }
    for (auto* c : {&silent.front(), &silent.back()}) {
        auto [quiet, closed] = c->read([](const std::string&) { return false; }, 2s);
        EXPECT_TRUE(closed);
        EXPECT_EQ(quiet, "");
    }
    // the waits are still parked, and answer when an event comes
    EXPECT_EQ(host.server->stats().waits, 32u);
    host.events = true;
    host.server->wake();
    for (auto& p : polls) EXPECT_EQ(body(p.answer()), "event");
}

TEST(LoopbackServer, AWaitEndsWhenItsClientGoesAway) {
    Host host;
    {
        std::vector<Client> polls;
        for (int i = 0; i < 5; ++i) {
            polls.emplace_back(host.port());
            ASSERT_TRUE(polls.back().send("GET /events HTTP/1.1\r\nCookie: k=good\r\n\r\n"));
        }
        ASSERT_TRUE(host.until([](const Stats& s) { return s.waits == 5 && s.open == 5; }));
    }
    EXPECT_TRUE(host.until([](const Stats& s) { return s.waits == 0 && s.open == 0; }));
    // a wait past the bound of waits answers the oldest at once
    Limits few;
    few.waits = 2;
    Host small(few);
    std::vector<Client> polls;
    for (int i = 0; i < 3; ++i) {
        polls.emplace_back(small.port());
        ASSERT_TRUE(polls.back().send("GET /events HTTP/1.1\r\nCookie: k=good\r\n\r\n"));
        ASSERT_TRUE(small.until([&](const Stats& s) { return s.open == std::size_t(i) + 1; }));
    }
    EXPECT_EQ(body(polls[0].answer()), "none");
    EXPECT_TRUE(small.until([](const Stats& s) { return s.waits == 2; }));
}

TEST(LoopbackServer, AHeadPastItsDeadlineIsClosed) {
    Limits quick;
    quick.head = 300ms;
    quick.idle = 300ms;
    Host host(quick);
    Client part(host.port());
    ASSERT_TRUE(part.send("GET /index.html HTTP/1.1\r\nCookie: k="));
    auto [text, closed] = part.read([](const std::string&) { return false; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(status(text), 408) << text;
    // a kept connection closes quietly when no next request comes
    Client kept(host.port());
    ASSERT_TRUE(kept.send(page_get));
    auto [both, gone] = kept.read([](const std::string&) { return false; });
    EXPECT_TRUE(gone);
    EXPECT_EQ(status(both), 200);
    EXPECT_TRUE(both.ends_with("GET /index.html got 0")) << both;
}

TEST(LoopbackServer, MalformedAndOversizedRequestsAreAnsweredAndClosed) {
    Host host;
    const std::string big(16u << 20, 'x');
    struct Case {
        std::string bytes;
        int status;
        std::string body_starts = {};
    };
    const Case cases[] = {
        {"GET /index.html\r\n\r\n", 400, "The request line is not"},
        {"GET  /index.html HTTP/1.1\r\n\r\n", 400, "The request line is not"},
        {"GET /index.html HTTP/1.1 x\r\n\r\n", 400, "The request line is not"},
        {"G(T /index.html HTTP/1.1\r\n\r\n", 400, "The method"},
        {"GET http://127.0.0.1/index.html HTTP/1.1\r\n\r\n", 400, "The target"},
        {"GET /index.html FTP/1.1\r\n\r\n", 400, "The request line has no HTTP version."},
        {"GET /index.html HTTP/2.0\r\n\r\n", 505},
        {"\x16\x03\x01\x02\x01\x01\x01\x01\xfc\x03\x03\r\n\r\n", 400},  // a TLS hello, no NUL
        {"GET /index.html HTTP/1.1\r\nCookie: k=good\r\n folded\r\n\r\n", 400, "A header line is folded"},
        {"GET /index.html HTTP/1.1\r\nNoColon\r\n\r\n", 400, "A header line has no name."},
        {"GET /index.html HTTP/1.1\r\nBad Name: 1\r\n\r\n", 400, "A header name"},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 12x\r\n\r\n", 400, "The Content-Length"},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: -1\r\n\r\n", 400, "The Content-Length"},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab", 400, "Two different"},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 16777217\r\n\r\n", 413, "The request body is larger"},
        {"GET /index.html HTTP/1.1\r\nCookie: k=good\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 431},
        {"GET /index.html HTTP/1.1\r\nX-Big: " + std::string(70000, 'a'), 431},
        // the same Content-Length twice is one; exactly the largest body is taken
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", 200, "POST /ipc got 3"},
        {"POST /ipc HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 16777216\r\n\r\n" + big, 200, "POST /ipc got 16777216"},
        // without the cookie the body is never read
        {"POST /ipc HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", 403},
    };
    for (auto& c : cases) {
        Client client(host.port());
        ASSERT_TRUE(client.send(c.bytes));
        auto a = client.answer();
        auto what = c.bytes.substr(0, 60);
        EXPECT_EQ(status(a), c.status) << what << "\n" << a.substr(0, 200);
        EXPECT_TRUE(body(a).starts_with(c.body_starts)) << what << "\n" << body(a);
        if (c.status != 200) {
            auto [rest, closed] = client.read([](const std::string&) { return false; }, 5s);
            EXPECT_TRUE(closed) << what;
        }
    }
}

TEST(LoopbackServer, KeptConnectionsTakeRequestsInTurnAndCloseWhenAsked) {
    Host host;
    Client c(host.port());
    // two requests in one write, a blank line between them, the second with a body
    ASSERT_TRUE(c.send(std::string(page_get) + "\r\nPOST /ipc?x=1 HTTP/1.1\r\nCookie: k=good\r\nContent-Length: 5\r\n\r\nhello"));
    auto [two, closed] = c.read([](const std::string& t) { return t.find("got 5") != std::string::npos; });
    EXPECT_FALSE(closed);
    EXPECT_NE(two.find("GET /index.html got 0"), std::string::npos) << two;
    EXPECT_LT(two.find("GET /index.html got 0"), two.find("POST /ipc?x=1 got 5"));
    EXPECT_NE(two.find("Connection: keep-alive"), std::string::npos);
    ASSERT_TRUE(c.send("GET /last HTTP/1.1\r\nCookie: k=good\r\nConnection: close\r\n\r\n"));
    auto [last, gone] = c.read([](const std::string&) { return false; });
    EXPECT_TRUE(gone);
    EXPECT_TRUE(last.ends_with("GET /last got 0")) << last;
    EXPECT_NE(last.find("Connection: close"), std::string::npos);
}

TEST(LoopbackServer, WorkersGrowOnDemandToTheirBound) {
    Limits limits;
    limits.workers = 3;
    Host host(limits);
    std::vector<Client> held;
    for (int i = 0; i < 5; ++i) {
        held.emplace_back(host.port());
        ASSERT_TRUE(held.back().send("GET /hold HTTP/1.1\r\nCookie: k=good\r\n\r\n"));
    }
    ASSERT_TRUE(host.until([](const Stats& s) { return s.workers == 3; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(host.server->stats().workers, 3u);
    host.release();
    for (auto& c : held) EXPECT_EQ(body(c.answer()), "GET /hold got 0");
}

TEST(LoopbackServer, AnotherUsersConnectionIsClosedUnanswered) {
    Limits limits;
    limits.same_user = true;
    Host host(limits);
    Client own(host.port());
    ASSERT_TRUE(own.send(page_get));
    EXPECT_EQ(status(own.answer()), 200);
    // the kernel's table names us as the owner of the server's end, and knows no owner for a pipe
    EXPECT_EQ(peer_uid(own.fd), (long long)::getuid());
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_EQ(peer_uid(p[0]), -1);
    if (::geteuid() != 0) {
        ::close(p[0]);
        ::close(p[1]);
        GTEST_SKIP() << "only root can start a process of another user";
    }
    // a child as the user "nobody" sends the same request: closed without a byte (raw calls only
    // after the fork)
    int port = host.port();
    pid_t pid = ::fork();
    if (pid == 0) {
        long got = -10;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(std::uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::send(fd, page_get.data(), page_get.size(), MSG_NOSIGNAL) >= 0) {
                pollfd pf{fd, POLLIN, 0};
                char buf[256];
                got = ::poll(&pf, 1, 10000) == 1 ? ::recv(fd, buf, sizeof buf, 0) : -2;
            }
        }
        (void)!::write(p[1], &got, sizeof got);
        ::_exit(0);
    }
    long got = -3;
    EXPECT_EQ(::read(p[0], &got, sizeof got), ssize_t(sizeof got));
    ::waitpid(pid, nullptr, 0);
    ::close(p[0]);
    ::close(p[1]);
    // the connection ended with nothing read: closed, or reset (its request was never read)
    EXPECT_TRUE(got == 0 || got == -1) << got;
}

}  // namespace
