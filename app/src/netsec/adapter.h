// The one network adapter that carries the internet connection.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/netif.h"

namespace netsec {

enum class Kind { cable, wifi, other };

struct Adapter {
    std::string name;              // friendly name
    std::vector<std::string> dns;  // at most 8 examined, "fec0..." placeholders dropped
    // Link speed in Mbit/s (the smaller of transmit and receive); nothing when Windows reports the
    // speed as unknown (all bits set).
    std::optional<std::uint64_t> mbps;
    Kind kind = Kind::other;
};

// The flags the adapter list is read with: skip anycast, skip multicast, include gateways.
inline constexpr std::uint32_t ADAPTER_FLAGS = 0x86;

// Among the first 64 entries: up, with a gateway, neither loopback (24) nor tunnel (131); the lowest of
// min(IPv4 metric, IPv6 metric) wins, the earlier entry on a tie.
std::optional<Adapter> choose_adapter(const std::vector<os::net::Adapter>& list);

// choose_adapter over GetAdaptersAddresses; nothing when the query fails.
std::optional<Adapter> active_adapter();

}  // namespace netsec
