// The connected Wi-Fi network's link facts (wlanapi), Security Center provider health (wscapi, loaded
// from System32: Windows Server and some installs lack it) and the TPM version (tbs).
#include <windows.h>
#include <wlanapi.h>

#include <algorithm>
#include <cstring>

#include "platform/os/security.h"
#include "platform/os/wlan.h"
#include "platform/win32/handle.h"

namespace os::wlan {

namespace {

// WlanCloseHandle takes a second, reserved argument, so this gives it the one-argument form that
// Owned is instantiated with.
void close_client(HANDLE h) { ::WlanCloseHandle(h, nullptr); }
using WlanClient = win32::Owned<HANDLE, close_client, nullptr>;
template <class T>
void free_wlan(T* p) { ::WlanFreeMemory(p); }
// Buffers that wlanapi allocates must go back through WlanFreeMemory. The owners below are
// declared after the client, so they are released before its handle closes.
template <class T>
using WlanMemory = win32::Owned<T*, free_wlan<T>, nullptr>;

// A whole WLAN_CONNECTION_ATTRIBUTES record: the query may answer fewer bytes.
constexpr DWORD CONNECTION_RECORD = 604;
static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == CONNECTION_RECORD);

}  // namespace

// Returns the first connected interface whose attributes can be read whole. An interface that
// fails is skipped rather than ending the search, while channel and frequency are extras whose
// failure still yields a Link.
std::optional<Link> connected() {
    WlanClient client;
    DWORD negotiated = 0;
    if (::WlanOpenHandle(2, nullptr, &negotiated, client.put()) != ERROR_SUCCESS) return std::nullopt;
    WlanMemory<WLAN_INTERFACE_INFO_LIST> list;
    if (::WlanEnumInterfaces(client.get(), nullptr, list.put()) != ERROR_SUCCESS || !list) return std::nullopt;
    // Looks at 16 interfaces at most, whatever count the list reports.
    DWORD n = std::min<DWORD>(list.get()->dwNumberOfItems, 16);
    for (DWORD i = 0; i < n; ++i) {
        auto& info = list.get()->InterfaceInfo[i];
        if (info.isState != wlan_interface_state_connected) continue;
        WlanMemory<WLAN_CONNECTION_ATTRIBUTES> attrs;
        DWORD size = 0;
        if (::WlanQueryInterface(client.get(), &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                                 reinterpret_cast<PVOID*>(attrs.put()), nullptr) != ERROR_SUCCESS ||
            !attrs || size < CONNECTION_RECORD)
            continue;
        auto& assoc = attrs.get()->wlanAssociationAttributes;
        Link l;
        l.phy_type = std::uint32_t(assoc.dot11PhyType);
        l.signal = assoc.wlanSignalQuality;
        l.rx_rate = assoc.ulRxRate;

        WlanMemory<ULONG> channel;
        DWORD csize = 0;
        // The channel is read through a ULONG pointer, so an answer under 4 bytes is ignored and
        // l.channel keeps its initial value.
        if (::WlanQueryInterface(client.get(), &info.InterfaceGuid, wlan_intf_opcode_channel_number, nullptr, &csize,
                                 reinterpret_cast<PVOID*>(channel.put()), nullptr) == ERROR_SUCCESS &&
            channel && csize >= 4)
            l.channel = *channel.get();

        WlanMemory<WLAN_BSS_LIST> bss;
        DOT11_SSID ssid = assoc.dot11Ssid;
        if (::WlanGetNetworkBssList(client.get(), &info.InterfaceGuid, &ssid, assoc.dot11BssType, FALSE, nullptr,
                                    bss.put()) == ERROR_SUCCESS &&
            bss) {
            DWORD m = std::min<DWORD>(bss.get()->dwNumberOfItems, 256);
            // Several access points can share the network's SSID, so the entry is matched on the
            // 6-byte BSSID of the current association. Without a match in the first 256 entries
            // the frequency stays as it was.
            for (DWORD k = 0; k < m; ++k)
                if (std::memcmp(bss.get()->wlanBssEntries[k].dot11Bssid, assoc.dot11Bssid, 6) == 0) {
                    l.frequency = bss.get()->wlanBssEntries[k].ulChCenterFrequency;
                    break;
                }
        }
        return l;
    }
    return std::nullopt;
}

}  // namespace os::wlan

// Declared here: the toolchain's tbs.h does not carry the device-info call.
extern "C" {
// Passed to tbs as raw memory, so field order and size must stay as they are: four 32-bit fields,
// 16 bytes.
struct KorvelinTpmDeviceInfo {
    UINT32 structVersion, tpmVersion, tpmInterfaceType, tpmImpRevision;
};
UINT32 WINAPI Tbsi_GetDeviceInfo(UINT32 Size, PVOID Info);
}

namespace os::security {

std::optional<std::uint32_t> provider_health(std::uint32_t provider) {
    using Fn = HRESULT(WINAPI*)(DWORD, DWORD*);
    // Looked up once, on the first call; a failed lookup is remembered too, and later calls then
    // return nothing at once.
    static const Fn fn = win32::system_function<Fn>(L"wscapi.dll", "WscGetSecurityProviderHealth");
    if (!fn) return std::nullopt;
    DWORD health = 0;
    // FAILED is true for negative codes alone, so a success code such as S_FALSE still hands back
    // the stored health value.
    if (FAILED(fn(provider, &health))) return std::nullopt;
    return health;
}

std::optional<std::uint32_t> tpm_version() {
    KorvelinTpmDeviceInfo info{};
    static_assert(sizeof info == 16);
    // The layout version is an input and must be set before the call, along with the size
    // argument. The TPM version is returned as tbs reports it.
    info.structVersion = 1;
    if (::Tbsi_GetDeviceInfo(sizeof info, &info) != 0) return std::nullopt;
    return info.tpmVersion;
}

}  // namespace os::security
