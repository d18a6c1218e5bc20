// Wi-Fi link facts, Security Center health and the TPM of the simulated PC.
#include "platform/os/security.h"
#include "platform/os/wlan.h"
#include "platform/sim/machine.h"

namespace os::wlan {

std::optional<Link> connected() {
    return sim::read([](const sim::Machine& m) -> std::optional<Link> {
        auto& w = m.network.wlan;
        if (!w.service || !w.connected) return std::nullopt;
        return Link{w.phy_type, w.signal, w.rx_rate, w.channel, w.frequency};
    });
}

}  // namespace os::wlan

namespace os::security {

std::optional<std::uint32_t> provider_health(std::uint32_t p) {
    return sim::read([&](const sim::Machine& m) -> std::optional<std::uint32_t> {
        auto& s = m.network.security;
        if (p == provider::antivirus) return s.antivirus;
        if (p == provider::firewall) return s.firewall;
        if (p == provider::autoupdate_settings) return s.updates;
        return std::nullopt;
    });
}

std::optional<std::uint32_t> tpm_version() {
    return sim::read([](const sim::Machine& m) { return m.network.security.tpm_version; });
}

}  // namespace os::security
