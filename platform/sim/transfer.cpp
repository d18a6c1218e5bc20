// HTTP of the simulated PC. Two public services are simulated: Steam's relay configuration (the body
// the machine holds) and the speed-test service, whose transfers run at the line's speed and fill it
// while they run. Requests to the loopback address are real plain HTTP/1.1 over a socket, so that a
// server a test starts on 127.0.0.1 is talked to as WinHTTP would; everything else cannot connect.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os/transfer.h"
#include "platform/sim/machine.h"
#include "platform/sim/net_model.h"

namespace os::transfer {

namespace {

using Clock = std::chrono::steady_clock;

// A request that cannot reach its server: every step fails.
class Unreachable final : public Request {
public:
    bool send(std::string_view, std::uint64_t) override { return false; }
    std::optional<std::size_t> write(std::span<const std::uint8_t>) override { return std::nullopt; }
    bool receive() override { return false; }
    std::optional<std::uint32_t> status() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<std::uint8_t>) override { return std::nullopt; }
};

// A fixed answer.
class Canned final : public Request {
public:
    Canned(std::uint32_t status, std::string body) : status_(status), body_(std::move(body)) {}
    bool send(std::string_view, std::uint64_t) override { return sent_ = true; }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        if (!sent_) return std::nullopt;
        return b.size();
    }
    // Succeeds only after send; status and read in turn wait for this step, so the caller has to
    // go through them in that order.
    bool receive() override { return received_ = sent_; }
    std::optional<std::uint32_t> status() override {
        if (!received_) return std::nullopt;
        return status_;
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!received_) return std::nullopt;
        // Once the body is used up n is 0, which tells the caller it has ended; an empty body
        // gives 0 at the first read.
        auto n = std::min(buf.size(), body_.size() - at_);
        std::memcpy(buf.data(), body_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::uint32_t status_;
    std::string body_;
    std::size_t at_ = 0;
    bool sent_ = false, received_ = false;
};

// A speed-test transfer: the bytes move at the line's speed shared by the transfers running at once.
class SpeedTest final : public Request {
public:
    // The line's speed is copied here, so a later change to the machine does not reach a transfer
    // already made. For a download `bytes` is the size asked for; for an upload send replaces it
    // with the announced total.
    SpeedTest(bool down, std::uint64_t bytes) : down_(down), left_(bytes) {
        auto line = sim::read([](const sim::Machine& m) { return m.network.line; });
        mbps_ = down ? line.down_mbps : line.up_mbps;
        pace_ = sim::netmodel::pace();
    }
    // Gives back the share of the line taken in send. A request that was not sent did not count
    // itself and must not lower the counter.
    ~SpeedTest() override {
        if (counted_) (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up())--;
    }
    bool send(std::string_view, std::uint64_t total) override {
        if (!down_) left_ = total;
        // From here until its destruction the request counts as running, so destroying it is what
        // frees its share for the others.
        counted_ = true;
        (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up())++;
        next_ = Clock::now();
        return true;
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        // A write past the announced total fails whole instead of being cut: with 100 bytes left,
        // 200 are refused and 100 pass.
        if (down_ || !counted_ || b.size() > left_) return std::nullopt;
        move(b.size());
        left_ -= b.size();
        return b.size();
    }
    bool receive() override { return received_ = counted_; }
    std::optional<std::uint32_t> status() override {
        if (!received_) return std::nullopt;
        return 200u;
    }
    // Only the number of bytes is simulated: buf keeps what it held. An upload's answer has no
    // body, so it ends at once.
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!received_) return std::nullopt;
        if (!down_) return 0;
        auto n = std::size_t(std::min<std::uint64_t>(buf.size(), left_));
        move(n);
        left_ -= n;
        return n;
    }

private:
    // Sleeps until the moment the n bytes would have passed. next_ grows from the previous
    // deadline rather than from the current time, so a late wake-up is made up by the next block.
    // With pacing off or no positive speed it returns at once.
    void move(std::size_t n) {
        if (!pace_ || mbps_ <= 0) return;
        // Read anew for each block, so a transfer that starts or ends changes the speed of the
        // others from their next block. At 80 Mbps with two running, each gets 80e6 / 8 / 2 =
        // 5,000,000 bytes a second, and 50,000 bytes take 10 ms.
        int sharing = std::max(1, (down_ ? sim::netmodel::active_down() : sim::netmodel::active_up()).load());
        double per_second = mbps_ * 1e6 / 8 / sharing;
        next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / per_second));
        std::this_thread::sleep_until(next_);
    }
    bool down_;
    std::uint64_t left_;
    double mbps_ = 0;
    bool pace_ = true, counted_ = false, received_ = false;
    Clock::time_point next_;
};

// Plain HTTP/1.1 to a server on this machine's loopback address.
class Loopback final : public Request {
public:
    Loopback(std::uint32_t addr, const Target& t, std::string_view verb, std::string_view path, std::string agent,
             std::uint32_t timeout_ms)
        : addr_(addr), target_(t), verb_(verb), path_(path), agent_(std::move(agent)), timeout_ms_(timeout_ms) {}
    ~Loopback() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool send(std::string_view headers, std::uint64_t total) override {
        if (target_.secure || fd_ >= 0) return false;  // no TLS on the simulated PC's loopback
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        // Whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us. A timeout
        // of 0 means waiting without limit.
        timeval tv{long(timeout_ms_ / 1000), long(timeout_ms_ % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(target_.port);
        // Already in network byte order, so unlike the port it is not converted.
        sa.sin_addr.s_addr = addr_;
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
        std::string head = verb_ + " " + path_ + " HTTP/1.1\r\nHost: " + target_.host + ":" +
                           std::to_string(target_.port) + "\r\nUser-Agent: " + agent_ + "\r\n";
        // The line break after the caller's last header is added here; headers that already ended
        // in one would produce an empty line, which ends the head early.
        if (!headers.empty()) head += std::string(headers) + "\r\n";
        if (total) head += "Content-Length: " + std::to_string(total) + "\r\n";
        // Asks the server to close after its answer, which is how read finds the end of a body
        // sent without a Content-Length.
        head += "Connection: close\r\n\r\n";
        return send_all(head.data(), head.size());
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override {
        if (fd_ < 0 || !send_all(b.data(), b.size())) return std::nullopt;
        return b.size();
    }
    // Collects bytes until the empty line that ends the head. One recv can bring the start of the
    // body as well, so what follows that line is kept in rest_ for read.
    bool receive() override {
        if (fd_ < 0) return false;
        std::string head;
        char buf[4096];
        for (;;) {
            auto end = head.find("\r\n\r\n");
            if (end != std::string::npos) {
                rest_ = head.substr(end + 4);
                // Keeps the last header's own line break, so the loop below finds an end for each
                // line.
                head.resize(end + 2);
                break;
            }
            // Limits a head that does not end; the check runs before each recv of at most 4096
            // bytes.
            if (head.size() > 65536) return false;
            auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return false;
            head.append(buf, std::size_t(n));
        }
        // "HTTP/1.1 200 OK"
        if (head.size() < 12 || !head.starts_with("HTTP/1.")) return false;
        // The status starts at offset 9, after "HTTP/1.1 "; the length check above made sure three
        // characters stand there.
        status_ = std::uint32_t(std::atoi(head.c_str() + 9));
        // `at` is the line break before a header and `next` the one after it. The loop stops when
        // `at` is the final break, with nothing behind it.
        for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
            auto next = head.find("\r\n", at + 2);
            auto line = head.substr(at + 2, next - at - 2);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
                if (name == "content-length") length_ = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
            }
            at = next;
        }
        return received_ = true;
    }
    std::optional<std::uint32_t> status() override {
        if (!received_) return std::nullopt;
        return status_;
    }
    // Hands out what receive left in rest_ before touching the socket, and no more than the
    // announced length. With a length of 10 and 6 bytes in rest_, a large buffer gets 6, the next
    // read asks the socket for at most 4, and the one after returns 0.
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (!received_) return std::nullopt;
        if (length_ && got_ >= *length_) return 0;
        std::size_t cap = buf.size();
        if (length_) cap = std::size_t(std::min<std::uint64_t>(cap, *length_ - got_));
        std::size_t n = 0;
        if (!rest_.empty()) {
            n = std::min(cap, rest_.size());
            std::memcpy(buf.data(), rest_.data(), n);
            rest_.erase(0, n);
        } else {
            auto r = ::recv(fd_, buf.data(), cap, 0);
            if (r < 0) return std::nullopt;
            if (r == 0) {
                if (length_) return std::nullopt;  // closed before the whole body came
                return 0;
            }
            n = std::size_t(r);
        }
        got_ += n;
        return n;
    }

private:
    // send may take only part of the data, so it repeats until nothing is left. MSG_NOSIGNAL turns
    // a connection closed by the server into a failed call; otherwise SIGPIPE would by default end
    // the whole process.
    bool send_all(const void* p, std::size_t n) {
        auto* c = static_cast<const char*>(p);
        while (n) {
            auto w = ::send(fd_, c, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            c += w;
            n -= std::size_t(w);
        }
        return true;
    }
    std::uint32_t addr_;
    Target target_;
    std::string verb_, path_, agent_;
    std::uint32_t timeout_ms_;
    int fd_ = -1;
    std::string rest_;
    std::uint32_t status_ = 0;
    // Empty when the server named no length; the body then runs until the connection closes.
    std::optional<std::uint64_t> length_;
    std::uint64_t got_ = 0;
    bool received_ = false;
};

class SimSession final : public Session {
public:
    SimSession(std::string agent, std::uint32_t timeout_ms) : agent_(std::move(agent)), timeout_ms_(timeout_ms) {}
    std::unique_ptr<Request> open(const Target& t, std::string_view verb, std::string_view path) override {
        // Checked before the online state, so a server on this machine is reached even while the
        // simulated PC is offline. "localhost" gets its address built by hand: 127 in the lowest
        // byte and 1 in the highest, which a little-endian machine stores as 127, 0, 0, 1.
        if (auto a = sim::netmodel::parse_v4(t.host); (a && sim::netmodel::loopback(*a)) || t.host == "localhost")
            return std::make_unique<Loopback>(a ? *a : (127u | 1u << 24), t, verb, path, agent_, timeout_ms_);
        // Both values come from one read, so they belong to the same state of the machine.
        auto [online, relays] = sim::read([](const sim::Machine& m) {
            return std::pair(m.network.online, m.network.steam_relays);
        });
        // Opening still succeeds; the caller learns of the failure from send.
        if (!online || !t.secure || t.port != 443) return std::make_unique<Unreachable>();
        if (t.host == "api.steampowered.com") {
            // The appid is not looked at: each one gets the same relay body, or 503 when the
            // machine holds none.
            if (verb == "GET" && path.starts_with("/ISteamApps/GetSDRConfig/v1/?appid="))
                return relays.is_null() ? std::make_unique<Canned>(503, "")
                                        : std::make_unique<Canned>(200, relays.dump());
            return std::make_unique<Canned>(404, "");
        }
        if (t.host == "speed.cloudflare.com") {
            constexpr std::string_view down = "/__down?bytes=";
            // The size is the number after the prefix: "/__down?bytes=1000000" gives a transfer of
            // 1,000,000 bytes, and text without a leading number gives 0.
            if (verb == "GET" && path.starts_with(down))
                return std::make_unique<SpeedTest>(true, std::strtoull(std::string(path.substr(down.size())).c_str(),
                                                                       nullptr, 10));
            if (verb == "POST" && path == "/__up") return std::make_unique<SpeedTest>(false, 0);
            return std::make_unique<Canned>(404, "");
        }
        return std::make_unique<Unreachable>();
    }

private:
    std::string agent_;
    std::uint32_t timeout_ms_;
};

}  // namespace

std::unique_ptr<Session> session(std::string_view agent, std::uint32_t timeout_ms) {
    return std::make_unique<SimSession>(std::string(agent), timeout_ms);
}

}  // namespace os::transfer
