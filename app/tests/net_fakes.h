// A stand-in for everything the network tests ask of the system: a virtual clock that moves only when
// the code sleeps, scripted echoes, names, connections and HTTP answers. Nothing here touches a socket.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/src/net/load.h"
#include "app/src/net/system.h"

namespace fake {

using net::Clock;
using namespace std::chrono_literals;

// One scripted HTTP answer, read back in pieces no bigger than the caller's buffer.
class Response final : public os::http::Request {
public:
    struct Script {
        std::uint32_t status = 200;
        std::string body;
        bool send_fails = false, receive_fails = false, read_fails = false;
    };
    explicit Response(Script s) : s_(std::move(s)) {}
    bool send(std::string_view, std::uint64_t) override { return !s_.send_fails; }
    std::optional<std::size_t> write(std::span<const std::uint8_t> b) override { return b.size(); }
    bool receive() override { return !s_.receive_fails; }
    std::optional<std::uint32_t> status() override { return s_.status; }
    std::string location() override { return {}; }
    std::optional<std::uint64_t> content_length() override { return std::nullopt; }  // as a chunked answer
    std::optional<std::size_t> read(std::span<std::uint8_t> buf) override {
        if (s_.read_fails) return std::nullopt;
        auto n = std::min(buf.size(), s_.body.size() - at_);
        std::memcpy(buf.data(), s_.body.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    Script s_;
    std::size_t at_ = 0;
};

// A session whose requests come from a function; it remembers every request opened.
class Session final : public os::http::Session {
public:
    using Route = std::function<std::unique_ptr<os::http::Request>(const os::http::Target&, std::string_view verb,
                                                                   std::string_view path)>;
    Session(Route r, std::vector<std::string>* log, std::mutex* mu) : route_(std::move(r)), log_(log), mu_(mu) {}
    std::unique_ptr<os::http::Request> open(const os::http::Target& t, std::string_view verb,
                                            std::string_view path) override {
        {
            std::lock_guard lock(*mu_);
            log_->push_back(std::string(verb) + " " + (t.secure ? "https://" : "http://") + t.host + ":" +
                            std::to_string(t.port) + std::string(path));
        }
        return route_(t, verb, path);
    }

private:
    Route route_;
    std::vector<std::string>* log_;
    std::mutex* mu_;
};

class Net final : public net::System {
public:
    // --- clock: starts at an arbitrary point and moves only by sleep() or advance()
    Clock::time_point now() override {
        std::lock_guard lock(mu);
        return t;
    }
    void sleep(Clock::duration d) override {
        {
            std::lock_guard lock(mu);
            sleeps.push_back(d);
        }
        wait_for_transfers();
        advance(d);
    }
    void advance(Clock::duration d) {
        {
            std::lock_guard lock(mu);
            t += d;
            // the clock-driven transfers move their bytes as time passes, in step with the clock
            double secs = std::chrono::duration<double>(d).count();
            for (auto& [counter, dir] : running)
                *counter += std::uint64_t((dir == net::Load::down ? down_rate : up_rate) * secs / net::LOAD_THREADS);
        }
        cv.notify_all();
    }

    // --- ICMP: every echo asks `echo`; `icmp_opens` false makes the handle fail to open
    std::function<os::icmp::Reply(std::uint32_t addr)> echo = [](std::uint32_t) { return os::icmp::Reply{}; };
    bool icmp_opens = true;
    std::atomic<int> echoes{0}, handles{0};
    std::unique_ptr<os::icmp::Handle> icmp() override {
        if (!icmp_opens) return nullptr;
        ++handles;
        struct H final : os::icmp::Handle {
            Net* n;
            explicit H(Net* net) : n(net) {}
            os::icmp::Reply echo(std::uint32_t addr, std::uint32_t timeout) override {
                ++n->echoes;
                {
                    std::lock_guard lock(n->mu);
                    n->timeouts.push_back(timeout);
                }
                return n->echo(addr);
            }
        };
        return std::make_unique<H>(this);
    }

    // --- names and connections
    std::map<std::string, std::uint32_t> names;
    std::optional<std::uint32_t> resolve(std::string_view host) override {
        std::lock_guard lock(mu);
        if (auto it = names.find(std::string(host)); it != names.end()) return it->second;
        return std::nullopt;
    }
    std::function<std::optional<std::uint64_t>(std::uint32_t addr, std::uint16_t port)> tcp =
        [](std::uint32_t, std::uint16_t) { return std::optional<std::uint64_t>(); };
    std::optional<std::uint64_t> connect(std::uint32_t addr, std::uint16_t port, std::chrono::milliseconds timeout) override {
        {
            std::lock_guard lock(mu);
            connect_timeouts.push_back(timeout);
        }
        return tcp(addr, port);
    }

    // --- HTTP: no session unless `route` is set
    Session::Route route;
    std::vector<std::string> opened;  // "GET https://host:443/path", under mu
    std::unique_ptr<os::http::Session> http_session() override {
        if (!route) return nullptr;
        return std::make_unique<Session>(route, &opened, &mu);
    }

    // --- clock-driven transfers (the test under load's transfer, injected in place of the HTTP one)
    double down_rate = 0, up_rate = 0;  // bytes per virtual second over all transfer threads
    int expect_transfers = 0;           // sleep() waits (briefly, in real time) until this many run
    net::Transfer transfer() {
        return [this](Clock::time_point deadline, std::atomic<std::uint64_t>& counter, net::Load dir) {
            std::unique_lock lock(mu);
            running.emplace_back(&counter, dir);
            cv.notify_all();
            cv.wait(lock, [&] { return t >= deadline; });
            auto me = std::find(running.begin(), running.end(), std::pair(&counter, dir));
            if (me != running.end()) running.erase(me);
        };
    }
    void wait_for_transfers() {
        std::unique_lock lock(mu);
        cv.wait_for(lock, 10s, [&] { return int(running.size()) >= expect_transfers; });
    }

    std::mutex mu;
    std::condition_variable cv;
    Clock::time_point t = Clock::time_point(1000h);
    std::vector<Clock::duration> sleeps;
    std::vector<std::uint32_t> timeouts;
    std::vector<std::chrono::milliseconds> connect_timeouts;
    std::vector<std::pair<std::atomic<std::uint64_t>*, net::Load>> running;
};

inline os::icmp::Reply reply(std::uint32_t rtt) { return {true, rtt}; }
inline os::icmp::Reply lost() { return {}; }

}  // namespace fake
