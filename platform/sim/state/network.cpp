/*
 * Sets up the network of the built-in PC: adapters and their counters, Wi-Fi state, security
 * settings, and simulated round trips to hosts around the world. routes() gives the fixed hosts.
 * The pops table feeds both relay_config(), which builds the relay directory as JSON, and the
 * routes that defaults() appends, so the directory and its latencies come from one place.
 * security_keys() writes to the Machine's registry and is not reached from defaults().
 */
#include "platform/sim/state/network.h"

#include "platform/sim/machine.h"
#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimDns, family, length, text)
SIM_JSON(SimAdapter, name, friendly, description, if_type, oper_status, gateways, ipv4_metric, ipv6_metric,
         transmit_speed, receive_speed, dns, unicast)
SIM_JSON(SimIfRow, if_type, hardware, oper_status, in_octets, out_octets)
SIM_JSON(SimWlan, service, connected, phy_type, signal, rx_rate, channel, frequency)
SIM_JSON(SimRoute, match, ms, jitter, loss, icmp, tcp)
SIM_JSON(SimLine, down_mbps, up_mbps, down_bloat, up_bloat)

SIM_JSON(SimSecurity, antivirus, firewall, updates, tpm_version)

SIM_JSON(Network, adapters, adapters_fail, if_rows, wlan, security, online, pace, routes, line, steam_relays)

namespace {

// A PC in Frankfurt: round trips by distance, with a few regions that behave the way real ones do
// (ping hosts that drop echoes, a lossy far region).
std::vector<SimRoute> routes() {
    std::vector<SimRoute> r = {
        {"1.1.1.1", 9, 1, 0, true, true},
    };
    struct Ping {
        const char* code;
        std::uint32_t ms, jitter;
        bool icmp;
    };
    // Builds keys such as "ping-de." with TCP off, so ia and tok answer neither way. The closing
    // dot keeps a code from matching the start of a longer one.
    for (auto p : {Ping{"de", 14, 2, true}, Ping{"fr", 19, 2, true}, Ping{"gb", 23, 2, true}, Ping{"il", 66, 4, true},
                   Ping{"bah", 104, 5, true}, Ping{"mum", 128, 6, true}, Ping{"va", 92, 4, true},
                   Ping{"oh", 101, 4, true}, Ping{"ia", 113, 5, false}, Ping{"tx", 126, 5, true},
                   Ping{"mx", 142, 7, true}, Ping{"or", 157, 5, true}, Ping{"ncal", 161, 5, true},
                   Ping{"sao", 204, 8, true}, Ping{"tok", 236, 6, false}, Ping{"syd", 291, 9, true}})
        r.push_back({std::string("ping-") + p.code + ".", p.ms, p.jitter, 0, p.icmp, false});
    struct Cloud {
        const char* region;
        std::uint32_t ms, jitter, loss;
    };
    // The opposite of the ping hosts: TCP answers and echoes do not. Dots on both sides make the
    // region a whole label, as in ".eu-west-1.".
    for (auto c : {Cloud{"eu-central-1", 16, 2, 0}, Cloud{"eu-west-3", 21, 2, 0}, Cloud{"eu-west-2", 24, 2, 0},
                   Cloud{"eu-west-1", 31, 3, 0}, Cloud{"eu-north-1", 33, 3, 0}, Cloud{"eu-south-1", 22, 2, 0},
                   Cloud{"eu-south-2", 37, 3, 0}, Cloud{"il-central-1", 65, 4, 0}, Cloud{"me-south-1", 107, 5, 0},
                   Cloud{"me-central-1", 113, 5, 0}, Cloud{"af-south-1", 168, 9, 40}, Cloud{"ap-south-1", 127, 6, 0},
                   Cloud{"ap-southeast-1", 163, 6, 0}, Cloud{"ap-east-1", 184, 7, 0},
                   Cloud{"ap-northeast-1", 233, 6, 0}, Cloud{"ap-northeast-2", 254, 7, 0},
                   Cloud{"ap-northeast-3", 244, 7, 0}, Cloud{"ap-southeast-2", 293, 9, 0},
                   Cloud{"us-east-1", 93, 4, 0}, Cloud{"us-east-2", 103, 4, 0}, Cloud{"ca-central-1", 97, 4, 0},
                   Cloud{"us-west-1", 158, 5, 0}, Cloud{"us-west-2", 163, 5, 0}, Cloud{"mx-central-1", 148, 6, 0},
                   Cloud{"sa-east-1", 203, 8, 0}})
        r.push_back({std::string(".") + c.region + ".", c.ms, c.jitter, c.loss, false, true});
    return r;
}

struct Pop {
    const char* code;
    const char* desc;  // "" for none
    // host and host + 100 both serve as the last address byte, so it must not exceed 155 and the
    // two ranges must not meet: 11 to 32 here, 111 to 132 for the second relays.
    int host;          // 203.0.113.<host>; 0: a relay entry that carries no usable address
    std::uint32_t ms, jitter, loss;
};

// The last two rows are the special cases: lim has no description, and scl has no address, so its
// zero times are never used.
constexpr Pop pops[] = {
    {"fra", "Frankfurt (Germany)", 11, 13, 1, 0},     {"ams", "Amsterdam (Netherlands)", 12, 18, 2, 0},
    {"par", "Paris (France)", 13, 20, 2, 0},          {"lhr", "London (England)", 14, 24, 2, 0},
    {"sto", "Stockholm (Sweden)", 15, 30, 3, 0},      {"waw", "Warsaw (Poland)", 16, 26, 2, 0},
    {"mad", "Madrid (Spain)", 17, 35, 3, 0},          {"vie", "Vienna (Austria)", 18, 17, 2, 0},
    {"hel", "Helsinki (Finland)", 19, 38, 3, 0},      {"iad", "Sterling (Virginia)", 20, 94, 4, 0},
    {"ord", "Chicago (Illinois)", 21, 108, 4, 0},     {"lax", "Los Angeles (California)", 22, 160, 5, 0},
    {"sea", "Seattle (Washington)", 23, 166, 5, 0},   {"gru", "Sao Paulo (Brazil)", 24, 205, 8, 0},
    {"dxb", "Dubai (United Arab Emirates)", 25, 118, 5, 0}, {"bom", "Mumbai (India)", 26, 130, 6, 0},
    {"sgp", "Singapore", 27, 168, 6, 0},              {"hkg", "Hong Kong", 28, 186, 7, 0},
    {"tyo", "Tokyo (Japan)", 29, 238, 6, 0},          {"syd", "Sydney (Australia)", 30, 292, 9, 0},
    {"jnb", "Johannesburg (South Africa)", 31, 176, 12, 20}, {"lim", "", 32, 221, 9, 0},
    {"scl", "Santiago (Chile)", 0, 0, 0, 0},
};

// Keys the entries by code; ordered_json keeps them in table order.
nlohmann::ordered_json relay_config() {
    using nlohmann::ordered_json;
    ordered_json all = ordered_json::object();
    for (auto& p : pops) {
        ordered_json pop = ordered_json::object();
        // The key is left out rather than written empty.
        if (*p.desc) pop["desc"] = p.desc;
        ordered_json relays = ordered_json::array();
        std::string ip = "203.0.113." + std::to_string(p.host);
        if (p.host == 0) {
            // Three octets only, so the entry has a relay and a port range but no complete
            // address; defaults() adds no route for it.
            relays.push_back({{"ipv4", "203.0.113"}, {"port_range", {27015, 27060}}});
        } else {
            // A braced list becomes a JSON object only when each element is a pair starting with a
            // string; {27015, 27060} starts with a number and stays an array.
            relays.push_back({{"ipv4", ip}, {"port_range", {27015, 27060}}});
            relays.push_back({{"ipv4", "203.0.113." + std::to_string(p.host + 100)}, {"port_range", {27015, 27060}}});
        }
        pop["relays"] = relays;
        all[p.code] = pop;
    }
    return {{"revision", 1735689600}, {"pops", all}, {"success", true}};
}

}  // namespace

// Replaces adapters, if_rows, wlan, security, routes and steam_relays; adapters_fail, online, pace
// and line keep the values they came with.
void defaults(Network& v) {
    // a wired 1 Gbps card that carries the traffic, and a Wi-Fi card that is not connected
    SimAdapter eth;
    eth.name = "{4D36E972-0000-4C2A-9A6B-1F2E3D4C5B6A}";
    eth.friendly = "Ethernet";
    eth.description = "Intel(R) Ethernet Controller I225-V";
    eth.gateways = {"192.168.1.1"};
    // Address family, size of the socket address and text, in Windows numbering: 2 and 16 bytes
    // for IPv4, 23 and 28 bytes for IPv6.
    eth.dns = {{2, 16, "192.168.1.1"}, {23, 28, "fec0:0:0:ffff::1"}};
    eth.unicast = {"192.168.1.42", "fe80::1c2b:3a4d:5e6f:7081"};
    SimAdapter wifi;
    wifi.name = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    wifi.friendly = "Wi-Fi";
    wifi.description = "Intel(R) Wi-Fi 6E AX211 160MHz";
    // Type 71 is Wi-Fi and status 2 is down; the if_rows entry below repeats both, so change them
    // together.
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
    // Same order as the adapters: type, hardware, status, bytes in, bytes out. Loopback receives
    // what it sends, hence 912 twice.
    v.if_rows = {{6, true, 1, 48213554219ull, 3188241402ull}, {71, true, 2, 0, 0}, {24, false, 1, 912, 912}};
    // the Wi-Fi card would join a 5 GHz Wi-Fi 6 network if it were switched on
    v.wlan = {true, false, 10, 74, 864000, 36, 5'180'000};
    v.security = {0u, 0u, 0u, 2u};
    // Must come before the loop, which appends: 42 fixed routes, then 22 for relays. Assigning
    // also keeps a second call from doubling them.
    v.routes = routes();
    for (auto& p : pops)
        if (p.host) v.routes.push_back({"203.0.113." + std::to_string(p.host), p.ms, p.jitter, p.loss, true, true});
    v.steam_relays = relay_config();
}

void security_keys(Machine& m) {
    put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA", os::reg::dword(1));
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\SecureBoot\\State", "UEFISecureBootEnabled", os::reg::dword(1));
    // Memory integrity is off, while the two settings above are on.
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity",
        "Enabled", os::reg::dword(0));
    // The sense is inverted: 1 refuses Remote Desktop connections.
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Terminal Server", "fDenyTSConnections", os::reg::dword(1));
    // Start type 4 means disabled, here for the SMB 1 client driver.
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Services\\mrxsmb10", "Start", os::reg::dword(4));
}

}  // namespace sim
