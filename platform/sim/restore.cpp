// System Restore, network card restarts and the live mouse parameters on the simulated PC.
#include <chrono>
#include <thread>

#include "platform/os/mouse.h"
#include "platform/os/netcard.h"
#include "platform/os/restore.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace os::restore {

Result<void> create_point(std::string_view description) {
    auto delay = sim::read([](const sim::Machine& m) { return m.restore.delay_ms; });
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return sim::write([&](sim::Machine& m) -> Result<void> {
        if (!m.restore.enabled) return std::unexpected(os::error(1058));  // the service is disabled
        m.restore.points.emplace_back(description.substr(0, 255));
        return {};
    });
}

}  // namespace os::restore

namespace os::netcard {

Result<void> restart(std::string_view driver_key) {
    auto delay = sim::read([](const sim::Machine& m) { return m.live.card_restart_ms; });
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return sim::write([&](sim::Machine& m) -> Result<void> {
        // a card is present when its driver key exists under the class key
        auto key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\" + std::string(driver_key);
        if (!m.registry.count(os::ascii_lower(key))) return std::unexpected(os::error(FILE_NOT_FOUND));
        if (m.live.card_restart_fails) return std::unexpected(os::error(5));
        m.live.card_restarts.emplace_back(driver_key);
        return {};
    });
}

}  // namespace os::netcard

namespace os::mouse {

void apply(std::int32_t threshold1, std::int32_t threshold2, std::int32_t speed) {
    sim::write([&](sim::Machine& m) { m.live.mouse = {threshold1, threshold2, speed}; });
}

}  // namespace os::mouse
