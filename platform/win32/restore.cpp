// System Restore, the network card restart and the live mouse settings over the Windows API. srclient.dll
// (not on every Windows edition) is loaded at run time from System32; setupapi.dll is a Known DLL.
#include <windows.h>
#include <objbase.h>
#include <setupapi.h>

#include <cstring>

#include "platform/os/mouse.h"
#include "platform/os/netcard.h"
#include "platform/os/restore.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::restore {

namespace {

// RESTOREPOINTINFOW and STATEMGRSTATUS as srclient.dll defines them (byte-packed).
#pragma pack(push, 1)
struct PointInfo {
    DWORD event_type;
    DWORD point_type;
    INT64 sequence;
    WCHAR description[256];
};
struct ManagerStatus {
    DWORD status;
    INT64 sequence;
};
#pragma pack(pop)
static_assert(sizeof(PointInfo) == 528 && sizeof(ManagerStatus) == 12);

constexpr DWORD begin_system_change = 100, end_system_change = 101, modify_settings = 12;

using SetPoint = BOOL(WINAPI*)(PointInfo*, ManagerStatus*);

SetPoint entry() {
    static SetPoint f = win32::system_function<SetPoint>(L"srclient.dll", "SRSetRestorePointW");
    return f;
}

}  // namespace

Result<void> create_point(std::string_view description) {
    auto set = entry();
    if (!set) return std::unexpected(win32::error(ERROR_PROC_NOT_FOUND));
    // System Restore talks to its service over COM, which needs the process's security set up first
    HRESULT init = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                           nullptr, EOAC_DYNAMIC_CLOAKING, nullptr);
    PointInfo info{};
    info.event_type = begin_system_change;
    info.point_type = modify_settings;
    auto w = win32::wide(description);
    std::memcpy(info.description, w.c_str(), std::min<std::size_t>(w.size(), 255) * sizeof(WCHAR));
    ManagerStatus st{};
    Result<void> out;
    if (!set(&info, &st)) {
        out = std::unexpected(win32::error(st.status ? st.status : ERROR_GEN_FAILURE));
    } else {
        PointInfo end{};
        end.event_type = end_system_change;
        end.point_type = modify_settings;
        end.sequence = st.sequence;
        ManagerStatus st2{};
        set(&end, &st2);  // its result changes nothing: the point exists
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    return out;
}

}  // namespace os::restore

namespace os::netcard {

Result<void> restart(std::string_view driver_key) {
    static const GUID net_class = {0x4d36e972, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    win32::DeviceList list(::SetupDiGetClassDevsW(&net_class, nullptr, nullptr, DIGCF_PRESENT));
    if (!list) return std::unexpected(win32::last_error());
    HDEVINFO set = list.get();
    auto want = std::string(driver_key);
    Result<void> out = std::unexpected(win32::error(ERROR_FILE_NOT_FOUND));
    for (DWORD i = 0; i < 256; ++i) {
        SP_DEVINFO_DATA dev{};
        dev.cbSize = sizeof dev;
        if (!::SetupDiEnumDeviceInfo(set, i, &dev)) break;
        BYTE buf[256] = {};
        if (!::SetupDiGetDeviceRegistryPropertyW(set, &dev, SPDRP_DRIVER, nullptr, buf, sizeof buf, nullptr)) continue;
        std::wstring key(reinterpret_cast<const wchar_t*>(buf), wcsnlen(reinterpret_cast<const wchar_t*>(buf), 128));
        if (!os::iequals_ascii(win32::narrow(key), want)) continue;
        SP_PROPCHANGE_PARAMS p{};
        p.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
        p.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        p.StateChange = DICS_PROPCHANGE;
        p.Scope = DICS_FLAG_GLOBAL;
        p.HwProfile = 0;
        if (::SetupDiSetClassInstallParamsW(set, &dev, &p.ClassInstallHeader, sizeof p) &&
            ::SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &dev))
            out = {};
        else
            out = std::unexpected(win32::last_error());
        break;  // the first matching device ends the walk, whatever the outcome
    }
    return out;
}

}  // namespace os::netcard

namespace os::mouse {

void apply(std::int32_t threshold1, std::int32_t threshold2, std::int32_t speed) {
    int v[3] = {threshold1, threshold2, speed};
    ::SystemParametersInfoW(SPI_SETMOUSE, 0, v, SPIF_SENDCHANGE);
}

}  // namespace os::mouse
