// The network tests' real code against this machine's loopback address only: the timed TCP
// connection to an open and a closed port, and the test under load's transfer threads against a small
// HTTP server the test starts on 127.0.0.1. On Windows this is Winsock and WinHTTP; on Linux the
// simulated PC passes loopback traffic through to real sockets.
#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <istream>
#include <sstream>
#include <mutex>
#include <thread>

#include "app/src/net/echo.h"
#include "app/src/net/load.h"
#include "platform/os/sock.h"

namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

const std::uint32_t LOOPBACK = net::ipv4(127, 0, 0, 1);

// A speed-test service in miniature: GET /__down?bytes=N answers N bytes, POST /__up reads its body.
class LoopbackServer {
public:
    struct Seen {
        std::string verb, path, agent, content_type;
        std::uint64_t declared = 0, received = 0;
        bool body_matches = true;  // the body repeats the load buffer
    };

    LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        port_ = acceptor_.local_endpoint().port();
        accepting_ = std::thread([this] { accept(); });
    }
    ~LoopbackServer() { stop(); }
    // Ends the server once every connection it took has been served.
    void stop() {
        if (stop_.exchange(true)) return;
        try {  // wake the blocking accept with one last connection
            asio::io_context io;
            tcp::socket s(io);
            s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
        } catch (const std::exception&) {
        }
        accepting_.join();
        for (auto& t : handlers_) t.join();
    }
    std::uint16_t port() const { return port_; }
    std::vector<Seen> seen() {
        std::lock_guard lock(mu_);
        return seen_;
    }

private:
    void accept() {
        for (;;) {
            auto s = std::make_shared<tcp::socket>(io_);
            asio::error_code ec;
            acceptor_.accept(*s, ec);
            if (stop_) return;
            if (ec) continue;
            handlers_.emplace_back([this, s] { serve(*s); });
        }
    }

    void serve(tcp::socket& s) {
        asio::error_code ec;
        asio::streambuf in;
        asio::read_until(s, in, "\r\n\r\n", ec);
        if (ec) return;
        std::istream head(&in);
        Seen r;
        std::string line, version;
        std::getline(head, line);
        std::istringstream(line) >> r.verb >> r.path >> version;
        while (std::getline(head, line) && line != "\r") {
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon), value = line.substr(colon + 1);
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
            if (name == "user-agent") r.agent = value;
            if (name == "content-type") r.content_type = value;
            if (name == "content-length") r.declared = std::stoull(value);
        }
        if (r.verb == "GET" && r.path.starts_with("/__down?bytes=")) {
            std::uint64_t n = std::stoull(r.path.substr(14));
            std::string h = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(n) + "\r\nConnection: close\r\n\r\n";
            asio::write(s, asio::buffer(h), ec);
            std::vector<char> chunk(65536, 'x');
            for (std::uint64_t sent = 0; !ec && sent < n; sent += chunk.size())
                asio::write(s, asio::buffer(chunk.data(), std::size_t(std::min<std::uint64_t>(chunk.size(), n - sent))), ec);
        } else if (r.verb == "POST" && r.path == "/__up") {
            auto pattern = net::load_buffer();
            std::vector<std::uint8_t> body(in.size());
            asio::buffer_copy(asio::buffer(body), in.data());
            std::uint64_t at = 0;
            auto check = [&](const std::uint8_t* p, std::size_t n) {
                for (std::size_t i = 0; i < n; ++i, ++at)
                    if (p[i] != pattern[at % pattern.size()]) r.body_matches = false;
            };
            check(body.data(), body.size());
            std::vector<std::uint8_t> buf(65536);
            while (at < r.declared) {
                auto n = s.read_some(asio::buffer(buf.data(), std::size_t(std::min<std::uint64_t>(buf.size(), r.declared - at))), ec);
                if (ec) break;
                check(buf.data(), n);
            }
            r.received = at;
            if (!ec) asio::write(s, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")), ec);
        } else {
            asio::write(s, asio::buffer(std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")), ec);
        }
        std::lock_guard lock(mu_);
        seen_.push_back(r);
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    std::vector<std::thread> handlers_;  // only the accepting thread adds, and it has ended before the joins
    std::mutex mu_;
    std::vector<Seen> seen_;
};

TEST(Loopback, TcpProbeOfAnOpenAndAClosedPort) {
    LoopbackServer server;
    auto open = os::sock::connect_micros(LOOPBACK, server.port(), 1500ms);
    ASSERT_TRUE(open);
    EXPECT_LT(*open, 1'500'000u);

    std::uint16_t closed;
    {
        asio::io_context io;
        tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        closed = a.local_endpoint().port();
    }  // nobody listens there any more
    EXPECT_FALSE(os::sock::connect_micros(LOOPBACK, closed, 1500ms));
    // the same through the system the probes use
    EXPECT_TRUE(net::live().connect(LOOPBACK, server.port(), 1500ms));
}

TEST(Loopback, TransferThreadsDownloadAndUpload) {
    LoopbackServer server;
    os::http::Target target{"127.0.0.1", server.port(), false};
    auto& sys = net::live();

    std::atomic<std::uint64_t> down{0};
    net::load_thread(sys, target, sys.now() + 400ms, down, net::Load::down);
    EXPECT_GT(down, 0u);

    std::atomic<std::uint64_t> up{0};
    net::load_thread(sys, target, sys.now() + 800ms, up, net::Load::up);
    EXPECT_GT(up, 0u);

    server.stop();
    auto seen = server.seen();
    std::uint64_t received = 0;
    int gets = 0, posts = 0;
    for (auto& r : seen) {
        EXPECT_EQ(r.agent, "Korvelin");
        if (r.verb == "GET") {
            ++gets;
            EXPECT_EQ(r.path, "/__down?bytes=50000000");
        } else {
            ++posts;
            EXPECT_EQ(r.verb, "POST");
            EXPECT_EQ(r.path, "/__up");
            EXPECT_EQ(r.content_type, "application/octet-stream");
            EXPECT_EQ(r.declared, 20'000'000u);
            EXPECT_TRUE(r.body_matches);
            received += r.received;
        }
    }
    EXPECT_GE(gets, 1);
    EXPECT_GE(posts, 1);
    EXPECT_GT(received, 0u);
    EXPECT_LE(received, up.load());  // the server never gets more than the thread counted as written
}

TEST(Loopback, EchoSeriesToTheLoopbackAddress) {
    // whether this machine lets a program send ICMP at all varies; the series always has its n samples
    auto s = net::icmp_echo(LOOPBACK, 2);
    EXPECT_EQ(s.size(), 2u);
    for (auto& e : s)
        if (e.ok) {
            EXPECT_GE(e.rtt, 1u);
        }
}

}  // namespace
