/*
 * Collects facts about the active adapter and Windows' security settings, then passes them to row
 * builders that judge them. Facts that could not be read travel on as empty optionals, so
 * gathering does not stop at a failure.
 */
#include "app/src/netsec/checkup.h"

#include "app/src/netsec/adapter.h"
#include "app/src/netsec/rows.h"
#include "platform/os/registry.h"
#include "platform/os/security.h"
#include "platform/os/wlan.h"

namespace netsec {

std::optional<std::uint64_t> reg_dword(std::string_view subkey, std::string_view name) {
    auto v = os::reg::get(os::reg::Root::hklm, subkey, name);
    if (!v) return std::nullopt;
    return os::reg::as_qword(*v);
}

Checkup checkup() {
    Checkup out;
    auto a = active_adapter();
    // Takes the optional itself, so a connection row appears even when no adapter was found.
    out.net.push_back(connection_row(a));
    if (a && a->kind == Kind::wifi) {
        // Set before the link query, so the flag stays true when Wi-Fi details are not available
        // and the Wi-Fi row is left out.
        out.wifi = true;
        if (auto link = os::wlan::connected()) out.net.push_back(wifi_row(*link));
    }
    if (a) out.net.push_back(dns_row(a->dns));

    namespace p = os::security::provider;
    SecurityFacts f;
    f.antivirus = os::security::provider_health(p::antivirus);
    f.firewall = os::security::provider_health(p::firewall);
    f.updates = os::security::provider_health(p::autoupdate_settings);
    f.uac = reg_dword("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA");
    f.tpm = os::security::tpm_version();
    f.secure_boot = reg_dword("SYSTEM\\CurrentControlSet\\Control\\SecureBoot\\State", "UEFISecureBootEnabled");
    f.hvci = reg_dword("SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity",
                       "Enabled");
    // This value is phrased as a denial: 1 means Remote Desktop connections are refused.
    f.deny_rdp = reg_dword("SYSTEM\\CurrentControlSet\\Control\\Terminal Server", "fDenyTSConnections");
    f.smb1_start = reg_dword("SYSTEM\\CurrentControlSet\\Services\\mrxsmb10", "Start");
    out.sec = security_rows(f);
    return out;
}

nlohmann::ordered_json to_json(const Checkup& c) {
    nlohmann::ordered_json j;
    j["net"] = diag::to_json(c.net);
    j["sec"] = diag::to_json(c.sec);
    j["wifi"] = c.wifi;
    return j;
}

}  // namespace netsec
