// Network interfaces through IP Helper: the adapter addresses list and the interface counters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace os::net {

struct DnsServer {
    std::uint16_t family = 0;    // AF_INET 2, AF_INET6 23
    std::uint32_t length = 0;    // the socket address length Windows gives
    std::string text;            // the address in its standard text form ("192.168.1.1", "fe80::1"); empty for
                                 // another family or a length too short for the family
};

// One entry of GetAdaptersAddresses, in the system's order.
struct Adapter {
    std::string name;            // AdapterName: the interface GUID text "{...}"
    std::string friendly;        // FriendlyName ("Ethernet", "Wi-Fi")
    std::string description;     // Description (the card's name)
    std::uint32_t if_type = 0;   // IfType: 6 Ethernet, 71 Wi-Fi, 24 loopback, 131 tunnel
    std::uint32_t oper_status = 0;  // 1 up
    std::vector<std::string> gateways;  // first gateway first; empty when there is none
    std::uint32_t ipv4_metric = 0, ipv6_metric = 0;
    std::uint64_t transmit_speed = 0, receive_speed = 0;  // bits per second; ~0 when unknown
    std::vector<DnsServer> dns;          // in list order (empty when the flags skip DNS servers)
    std::vector<std::string> unicast;    // unicast addresses as text
};

// GetAdaptersAddresses(AF_UNSPEC, flags), growing the buffer once when asked to.
[[nodiscard]] Result<std::vector<Adapter>> adapters(std::uint32_t flags);

// One row of GetIfTable2.
struct IfRow {
    std::uint32_t if_type = 0;
    bool hardware = false;        // InterfaceAndOperStatusFlags.HardwareInterface
    std::uint32_t oper_status = 0;
    std::uint64_t in_octets = 0, out_octets = 0;
};

[[nodiscard]] Result<std::vector<IfRow>> if_table();

}  // namespace os::net
