// The rows of the network and security checkup, from plain facts: the connection, the Wi-Fi band and
// signal, the DNS servers and the nine security settings.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/diag/check.h"
#include "app/src/netsec/adapter.h"
#include "platform/os/wlan.h"

namespace netsec {

// "{} Mbps" below 1000, else "{} Gbps" with the shortest exact decimal (1 Gbps, 2.5 Gbps).
std::string speed_text(std::uint64_t mbps);

// The Connection row; no adapter gives the "No active internet connection found" row.
diag::Check connection_row(const std::optional<Adapter>& a);

struct Band {
    std::string_view text;  // "2.4 GHz", "5 GHz", "6 GHz" or "Band unknown"
    bool crowded = false;   // 2.4 GHz
};
// By the centre frequency (kHz) first, then by the channel number.
Band band(std::uint32_t frequency_khz, std::uint32_t channel);

// The Wi-Fi band and signal row for a connected wireless link.
diag::Check wifi_row(const os::wlan::Link& link);

// The provider of the first address that belongs to a known public resolver.
std::optional<std::string_view> dns_providers(const std::vector<std::string>& addresses);
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, IPv6 link-local (fe80) and unique local (fc00::/7).
bool is_private(std::string_view address);
diag::Check dns_row(const std::vector<std::string>& dns);

// What the security rows are built from; nothing where the source could not be read.
struct SecurityFacts {
    std::optional<std::uint32_t> antivirus, firewall, updates;  // Security Center provider health
    std::optional<std::uint64_t> uac;                           // EnableLUA
    std::optional<std::uint32_t> tpm;                           // TPM version; nothing when the call failed
    std::optional<std::uint64_t> secure_boot;                   // UEFISecureBootEnabled
    std::optional<std::uint64_t> hvci;                          // HypervisorEnforcedCodeIntegrity Enabled
    std::optional<std::uint64_t> deny_rdp;                      // fDenyTSConnections
    std::optional<std::uint64_t> smb1_start;                    // mrxsmb10 Start
};

// av, fw, wu, uac, tpm, boot, hvci, rdp, smb1 in this order, each only when its source gave a value
// (tpm, hvci and rdp always).
std::vector<diag::Check> security_rows(const SecurityFacts& f);

}  // namespace netsec
