// Network interfaces over IP Helper: GetAdaptersAddresses and GetIfTable2.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <cwchar>
#include <memory>

#include "platform/os/netif.h"
#include "platform/win32/wide.h"

namespace os::net {

namespace {

// The standard text of an IPv4 or IPv6 socket address (inet_ntop: the compressed lower-case IPv6
// form); empty for another family or a length too short for the family.
std::string text_of(const SOCKET_ADDRESS& s) {
    if (!s.lpSockaddr) return {};
    char buf[INET6_ADDRSTRLEN + 1] = {};
    // The length is checked before the cast, so a short record is never read as a full address.
    if (s.lpSockaddr->sa_family == AF_INET && s.iSockaddrLength >= int(sizeof(sockaddr_in))) {
        auto* a = reinterpret_cast<const sockaddr_in*>(s.lpSockaddr);
        if (::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf)) return buf;
    } else if (s.lpSockaddr->sa_family == AF_INET6 && s.iSockaddrLength >= int(sizeof(sockaddr_in6))) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(s.lpSockaddr);
        // Only the address itself is converted; a scope number is left out, so fe80::1 on
        // interface 12 reads just fe80::1.
        if (::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf)) return buf;
    }
    return {};
}

// Looks at no more than max characters, so text without a terminator is cut there; null gives an
// empty string.
std::string bounded(const wchar_t* w, std::size_t max) {
    if (!w) return {};
    return win32::narrow(std::wstring_view(w, ::wcsnlen(w, max)));
}

}  // namespace

Result<std::vector<Adapter>> adapters(std::uint32_t flags) {
    // A generous first size usually saves a second call. On overflow Windows replaces it with the
    // number of bytes it needs.
    ULONG size = 32768;
    // 8-byte aligned storage for the linked records
    auto buf = std::make_unique<std::uint64_t[]>(size / 8 + 1);
    // The storage has size / 8 + 1 words, here 4097 words or 32776 bytes, so it is never smaller
    // than the size passed.
    ULONG r = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()), &size);
    // There is one retry. If the adapter list grows again in between, the second overflow is
    // returned as an error below.
    if (r == ERROR_BUFFER_OVERFLOW) {
        buf = std::make_unique<std::uint64_t[]>(size / 8 + 1);
        r = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()), &size);
    }
    // Having no adapters is an empty list, not a failure.
    if (r == ERROR_NO_DATA) return std::vector<Adapter>{};
    if (r != NO_ERROR) return std::unexpected(win32::error(r));
    std::vector<Adapter> out;
    // The records and all they point to live in buf, which goes away on return, so everything kept
    // is copied into the Adapter.
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.get()); a; a = a->Next) {
        Adapter x;
        x.name = a->AdapterName ? a->AdapterName : "";
        x.friendly = bounded(a->FriendlyName, 512);
        x.description = bounded(a->Description, 512);
        x.if_type = a->IfType;
        x.oper_status = std::uint32_t(a->OperStatus);
        // A gateway whose address cannot be put into text still adds an empty string, so the count
        // matches Windows' list. The unicast list below works the same way.
        for (auto* g = a->FirstGatewayAddress; g; g = g->Next) x.gateways.push_back(text_of(g->Address));
        x.ipv4_metric = a->Ipv4Metric;
        x.ipv6_metric = a->Ipv6Metric;
        x.transmit_speed = a->TransmitLinkSpeed;
        x.receive_speed = a->ReceiveLinkSpeed;
        for (auto* d = a->FirstDnsServerAddress; d; d = d->Next) {
            DnsServer s;
            // Family and raw length are kept beside the text, so an entry with empty text still
            // shows what Windows reported.
            if (d->Address.lpSockaddr) s.family = d->Address.lpSockaddr->sa_family;
            s.length = std::uint32_t(d->Address.iSockaddrLength);
            s.text = text_of(d->Address);
            x.dns.push_back(std::move(s));
        }
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) x.unicast.push_back(text_of(u->Address));
        out.push_back(std::move(x));
    }
    return out;
}

Result<std::vector<IfRow>> if_table() {
    MIB_IF_TABLE2* t = nullptr;
    if (auto r = ::GetIfTable2(&t); r != NO_ERROR) return std::unexpected(win32::error(r));
    // Windows allocated the table. This guard frees it on every way out, also when push_back
    // throws, and is set up only after the call succeeded.
    struct Free {
        MIB_IF_TABLE2* t;
        ~Free() { ::FreeMibTable(t); }
    } free_table{t};
    std::vector<IfRow> out;
    for (ULONG i = 0; i < t->NumEntries; ++i) {
        auto& row = t->Table[i];
        // The octet counts are running totals, so a speed needs the difference between two
        // readings.
        out.push_back({row.Type, row.InterfaceAndOperStatusFlags.HardwareInterface != FALSE,
                       std::uint32_t(row.OperStatus), row.InOctets, row.OutOctets});
    }
    return out;
}

}  // namespace os::net
