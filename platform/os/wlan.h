// The Native Wi-Fi API (wlanapi): the connected wireless network's link facts.
#pragma once
#include <cstdint>
#include <optional>

namespace os::wlan {

// DOT11_PHY_TYPE values.
namespace phy {
inline constexpr std::uint32_t ofdm = 4, hrdsss = 5, erp = 6, ht = 7, vht = 8, dmg = 9, he = 10, eht = 11;
}

struct Link {
    std::uint32_t phy_type = 0;   // DOT11_PHY_TYPE of the association
    std::uint32_t signal = 0;     // signal quality as Windows reports it (0-100)
    std::uint32_t rx_rate = 0;    // receive rate, kbit/s
    std::uint32_t channel = 0;    // channel number; 0 when Windows did not say
    std::uint32_t frequency = 0;  // centre frequency of the connected BSS, kHz; 0 when not found
};

// WlanOpenHandle (client version 2); among the first 16 interfaces the first that is connected and whose
// current-connection query returns a whole attributes record; its channel number, and the centre
// frequency of the BSS list entry with the connected BSSID (first 256 entries). Nothing when the
// service cannot be opened, the enumeration fails or no interface qualifies. Every WLAN buffer is freed.
[[nodiscard]] std::optional<Link> connected();

}  // namespace os::wlan
