// Network interfaces, memory status and power schemes of the simulated PC.
#include <algorithm>
#include <cstdio>

#include "platform/os/memory.h"
#include "platform/os/netif.h"
#include "platform/os/power.h"
#include "platform/sim/machine.h"

namespace os::net {

// Copies the simulated adapters into the seam's form, shaped by the caller's flags: 0x80 gives
// gateways and DNS servers, 0x88 gateways alone, and 0 DNS servers alone.
Result<std::vector<Adapter>> adapters(std::uint32_t flags) {
    return sim::read([&](const sim::Machine& m) -> Result<std::vector<Adapter>> {
        if (m.network.adapters_fail) return std::unexpected(os::error(1));
        std::vector<Adapter> out;
        for (auto& a : m.network.adapters) {
            Adapter x{a.name, a.friendly, a.description, a.if_type, a.oper_status, a.gateways,
                      a.ipv4_metric, a.ipv6_metric, a.transmit_speed, a.receive_speed, {}, a.unicast};
            if (!(flags & 0x8))  // GAA_FLAG_SKIP_DNS_SERVER
                for (auto& d : a.dns) x.dns.push_back({d.family, d.length, d.text});
            if (!(flags & 0x80)) x.gateways.clear();  // gateways only with GAA_FLAG_INCLUDE_GATEWAYS
            out.push_back(std::move(x));
        }
        return out;
    });
}

Result<std::vector<IfRow>> if_table() {
    return sim::read([](const sim::Machine& m) -> Result<std::vector<IfRow>> {
        std::vector<IfRow> out;
        for (auto& r : m.network.if_rows) out.push_back({r.if_type, r.hardware, r.oper_status, r.in_octets, r.out_octets});
        return out;
    });
}

}  // namespace os::net

namespace os {

std::optional<MemoryStatus> memory_status() {
    return sim::read([](const sim::Machine& m) -> std::optional<MemoryStatus> {
        // A total of zero counts as a failed query, which also keeps the division below from
        // dividing by zero.
        if (m.memory.status_fails || m.memory.total_phys == 0) return std::nullopt;
        auto& x = m.memory;
        // Percentage in use, multiplied before dividing so that the integer division keeps it: 16
        // GB in total with 4 GB available gives 12 * 100 / 16 = 75.
        auto load = std::uint32_t((x.total_phys - x.avail_phys) * 100 / x.total_phys);
        return MemoryStatus{load, x.total_phys, x.avail_phys, x.total_page, x.avail_page};
    });
}

}  // namespace os

namespace os::power {

namespace {

// GUID text <-> the in-memory layout, for the simulated schemes only.
std::string text_of(const Guid& g) {
    char buf[40];
    // The first three groups are stored low byte first, so the bytes 02 2b a4 e9 print as
    // e9a42b02; the last eight bytes print in order. The digits come out in lower case, and the
    // schemes are compared as text, so their stored GUIDs have to be lower case as well.
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[3], g[2],
                  g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return buf;
}

std::optional<Guid> guid_of(const std::string& t) {
    // 36 characters with dashes and 32 without; other lengths give nothing.
    if (t.size() != 36) return std::nullopt;
    std::string hex;
    for (char c : t)
        if (c != '-') hex += c;
    if (hex.size() != 32) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 16; ++i) b[i] = std::uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    // Swaps the first three groups back, the reverse of text_of.
    return Guid{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

}  // namespace

// Callers count up from 0 until nothing comes back. The index is a plain position in the list, so
// deleting a scheme moves the later ones down by one.
std::optional<Guid> enumerate_scheme(std::uint32_t index) {
    return sim::read([&](const sim::Machine& m) -> std::optional<Guid> {
        if (index >= m.schemes.list.size()) return std::nullopt;
        return guid_of(m.schemes.list[index].guid);
    });
}

std::optional<Guid> active_scheme() {
    return sim::read([](const sim::Machine& m) { return guid_of(m.schemes.active); });
}

std::optional<std::string> scheme_name(const Guid& g) {
    return sim::read([&](const sim::Machine& m) -> std::optional<std::string> {
        for (auto& s : m.schemes.list)
            if (s.guid == text_of(g)) return s.name;
        return std::nullopt;
    });
}

std::uint32_t set_active_scheme(const Guid& g) {
    return sim::write([&](sim::Machine& m) -> std::uint32_t {
        // A non-zero fail_set is returned as the error code before anything changes, which
        // simulates a refused switch.
        if (m.schemes.fail_set) return m.schemes.fail_set;
        auto t = text_of(g);
        for (auto& s : m.schemes.list)
            if (s.guid == t) {
                m.schemes.active = t;
                return 0;
            }
        return 2;  // ERROR_FILE_NOT_FOUND, as Windows answers for an unknown scheme
    });
}

// Adds a scheme under the GUID the caller chose, with the source's name. It goes to the end of the
// list, so existing indexes stay valid, and the active scheme does not change.
std::uint32_t duplicate_scheme(const Guid& source, const Guid& copy) {
    return sim::write([&](sim::Machine& m) -> std::uint32_t {
        auto t = text_of(source);
        auto it = std::find_if(m.schemes.list.begin(), m.schemes.list.end(), [&](auto& s) { return s.guid == t; });
        // Windows duplicates even the hidden built-in Ultimate Performance scheme by its GUID
        std::string name = it != m.schemes.list.end() ? it->name
                           : t == "e9a42b02-d5df-448d-aa00-03f14749eb61" ? "Ultimate Performance"
                                                                         : std::string();
        // An empty name means the source is neither listed nor the built-in one. This is checked
        // before the copy's GUID, so an unknown source gives 2 even when that GUID is taken.
        if (name.empty()) return 2;
        auto c = text_of(copy);
        if (std::any_of(m.schemes.list.begin(), m.schemes.list.end(), [&](auto& s) { return s.guid == c; }))
            return 183;  // ERROR_ALREADY_EXISTS
        m.schemes.list.push_back({c, name});
        return 0;
    });
}

std::uint32_t delete_scheme(const Guid& g) {
    return sim::write([&](sim::Machine& m) -> std::uint32_t {
        auto t = text_of(g);
        auto it = std::find_if(m.schemes.list.begin(), m.schemes.list.end(), [&](auto& s) { return s.guid == t; });
        // Being listed is checked first: 5 is returned only for a scheme that is both listed and
        // active. To remove the active scheme, a caller has to activate another one beforehand.
        if (it == m.schemes.list.end()) return 2;
        if (m.schemes.active == t) return 5;  // Windows refuses to delete the active scheme
        m.schemes.list.erase(it);
        return 0;
    });
}

}  // namespace os::power
