/*
 * Implements the System interface by forwarding each call to the standard clock, the standard
 * sleep or the platform layer. The class has no fields, so probe threads can share the one
 * instance without a lock here.
 */
#include "app/src/net/system.h"

#include <thread>

#include "app/src/core/product.h"
#include "platform/os/sock.h"

namespace net {

namespace {

class Live final : public System {
public:
    Clock::time_point now() override { return Clock::now(); }
    void sleep(Clock::duration d) override { std::this_thread::sleep_for(d); }
    std::unique_ptr<os::icmp::Handle> icmp() override { return os::icmp::open(); }
    std::optional<std::uint32_t> resolve(std::string_view host) override { return os::sock::resolve_v4(host); }
    std::optional<std::uint64_t> connect(std::uint32_t addr, std::uint16_t port,
                                         std::chrono::milliseconds timeout) override {
        return os::sock::connect_micros(addr, port, timeout);
    }
    std::unique_ptr<os::http::Session> http_session() override {
        return os::http::session({.agent = core::PRODUCT});  // 5-second time-outs
    }
};

}  // namespace

// The static is initialised once even when several threads make the first call together, and they
// all get the same object.
System& live() {
    static Live* l = new Live;  // used by test threads until the process ends
    return *l;
}

}  // namespace net
