// Security facts Windows keeps: Security Center's provider health and the TPM's version.
#pragma once
#include <cstdint>
#include <optional>

namespace os::security {

// WSC_SECURITY_PROVIDER values.
namespace provider {
inline constexpr std::uint32_t firewall = 1, autoupdate_settings = 2, antivirus = 4;
}
// WSC_SECURITY_PROVIDER_HEALTH values.
namespace health {
inline constexpr std::uint32_t good = 0, not_monitored = 1, poor = 2, snooze = 3;
}

// WscGetSecurityProviderHealth (wscapi.dll, loaded from System32); nothing when the call fails.
[[nodiscard]] std::optional<std::uint32_t> provider_health(std::uint32_t provider);

// Tbsi_GetDeviceInfo (record size 16, structure version 1): the TPM version (1 for 1.2, 2 for 2.0);
// nothing when the call fails.
[[nodiscard]] std::optional<std::uint32_t> tpm_version();

}  // namespace os::security
