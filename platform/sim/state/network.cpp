#include "network.h"

#include "json_fields.h"

namespace sim {

SIM_JSON(SimDns, family, length, text)
SIM_JSON(SimAdapter, name, friendly, description, if_type, oper_status, gateways, ipv4_metric, ipv6_metric,
         transmit_speed, receive_speed, dns, unicast)
SIM_JSON(SimIfRow, if_type, hardware, oper_status, in_octets, out_octets)

void to_json(nlohmann::ordered_json& j, const Network& v) {
    j = nlohmann::ordered_json::object();
    field(j, "adapters", v.adapters);
    field(j, "adapters_fail", v.adapters_fail);
    field(j, "if_rows", v.if_rows);
}

void from_json(const nlohmann::ordered_json& j, Network& v) {
    take(j, "adapters", v.adapters);
    take(j, "adapters_fail", v.adapters_fail);
    take(j, "if_rows", v.if_rows);
}

void defaults(Network& v) {
    // a wired 1 Gbps card that carries the traffic, and a Wi-Fi card that is not connected
    SimAdapter eth;
    eth.name = "{4D36E972-0000-4C2A-9A6B-1F2E3D4C5B6A}";
    eth.friendly = "Ethernet";
    eth.description = "Intel(R) Ethernet Controller I225-V";
    eth.gateways = {"192.168.1.1"};
    eth.dns = {{2, 16, "192.168.1.1"}, {23, 28, "fec0:0:0:ffff::1"}};
    eth.unicast = {"192.168.1.42", "fe80::1c2b:3a4d:5e6f:7081"};
    SimAdapter wifi;
    wifi.name = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    wifi.friendly = "Wi-Fi";
    wifi.description = "Intel(R) Wi-Fi 6E AX211 160MHz";
    wifi.if_type = 71;
    wifi.oper_status = 2;
    wifi.ipv4_metric = wifi.ipv6_metric = 35;
    wifi.transmit_speed = wifi.receive_speed = ~0ull;
    SimAdapter loop;
    loop.name = "{00000000-0000-0000-0000-000000000001}";
    loop.friendly = "Loopback Pseudo-Interface 1";
    loop.description = "Software Loopback Interface 1";
    loop.if_type = 24;
    loop.ipv4_metric = loop.ipv6_metric = 75;
    loop.transmit_speed = loop.receive_speed = 1073741824000ull;
    loop.unicast = {"127.0.0.1", "::1"};
    v.adapters = {eth, wifi, loop};
    v.if_rows = {{6, true, 1, 48213554219ull, 3188241402ull}, {71, true, 2, 0, 0}, {24, false, 1, 912, 912}};
}

}  // namespace sim
