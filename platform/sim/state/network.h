// Simulated PC: network adapters, Wi-Fi, DNS, security providers and the latency model
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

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

struct Network {
    std::vector<SimAdapter> adapters;
    bool adapters_fail = false;
    std::vector<SimIfRow> if_rows;
};

void to_json(nlohmann::ordered_json& j, const Network& v);
void from_json(const nlohmann::ordered_json& j, Network& v);
// The built-in gaming PC's network.
void defaults(Network& v);

}  // namespace sim
