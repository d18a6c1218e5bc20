// Simulated PC: network adapters, Wi-Fi, DNS, security providers and the latency model
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Machine;

struct SimDns {
    std::uint16_t family = 2;
    std::uint32_t length = 16;
    std::string text;
};

struct SimAdapter {
    std::string name;  // "{GUID}"
    std::string friendly;
    std::string description;
    std::uint32_t if_type = 6;
    std::uint32_t oper_status = 1;
    std::vector<std::string> gateways;
    std::uint32_t ipv4_metric = 25, ipv6_metric = 25;
    std::uint64_t transmit_speed = 1000000000, receive_speed = 1000000000;
    std::vector<SimDns> dns;
    std::vector<std::string> unicast;
};

struct SimIfRow {
    std::uint32_t if_type = 6;
    bool hardware = true;
    std::uint32_t oper_status = 1;
    std::uint64_t in_octets = 0, out_octets = 0;
};

// The WLAN service and the wireless network it is connected to.
struct SimWlan {
    bool service = true;            // false: the service is stopped (WlanOpenHandle fails)
    bool connected = false;         // an interface is connected
    std::uint32_t phy_type = 10;    // DOT11_PHY_TYPE (7 HT, 8 VHT, 10 HE, 11 EHT)
    std::uint32_t signal = 0;       // 0-100
    std::uint32_t rx_rate = 0;      // kbit/s
    std::uint32_t channel = 0;
    std::uint32_t frequency = 0;    // kHz of the connected BSS; 0 when it is not in the BSS list
};

// Security Center and the TPM; an absent value makes the call fail.
struct SimSecurity {
    std::optional<std::uint32_t> antivirus, firewall, updates;  // WSC_SECURITY_PROVIDER_HEALTH
    std::optional<std::uint32_t> tpm_version;                   // 1 (1.2) or 2 (2.0)
};

// How one destination answers. `match` is an IPv4 address (exact, or a prefix ending in '.') or, for
// host names, a piece of the name; the first route that matches counts.
struct SimRoute {
    std::string match;
    std::uint32_t ms = 20;      // round trip at rest
    std::uint32_t jitter = 2;   // the round trip varies by up to this much either way
    std::uint32_t loss = 0;     // percent of echoes and connection attempts lost
    bool icmp = true;           // answers echo requests
    bool tcp = true;            // accepts connections on port 443
};

// The internet line the test under load fills.
struct SimLine {
    double down_mbps = 480, up_mbps = 45;
    std::uint32_t down_bloat = 42, up_bloat = 18;  // extra round trip while downloads / uploads fill it
};

struct Network {
    std::vector<SimAdapter> adapters;
    bool adapters_fail = false;
    std::vector<SimIfRow> if_rows;
    SimWlan wlan;
    SimSecurity security;
    bool online = true;  // false: names do not resolve and nothing beyond this PC answers
    bool pace = true;    // echoes, connections and transfers take their simulated time
    std::vector<SimRoute> routes;
    SimLine line;
    // What Steam's relay configuration call answers (for every application number); null: status 503.
    nlohmann::ordered_json steam_relays;
};

void to_json(nlohmann::ordered_json& j, const Network& v);
void from_json(const nlohmann::ordered_json& j, Network& v);
// The built-in gaming PC's network.
void defaults(Network& v);
// The security settings the network checkup reads from the registry of the built-in PC.
void security_keys(Machine& m);

}  // namespace sim
