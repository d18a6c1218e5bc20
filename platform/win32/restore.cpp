// System Restore, the network card restart and the live mouse settings over the Windows API. srclient.dll
// (not on every Windows edition) and setupapi.dll are loaded at run time, from System32 only.
#include <windows.h>
#include <objbase.h>
#include <setupapi.h>

#include <cstring>
#include <type_traits>

#include "platform/os/mouse.h"
#include "platform/os/netcard.h"
#include "platform/os/restore.h"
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
    static SetPoint f = []() -> SetPoint {
        HMODULE m = ::LoadLibraryExW(L"srclient.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!m) return nullptr;
        return reinterpret_cast<SetPoint>(reinterpret_cast<void*>(::GetProcAddress(m, "SRSetRestorePointW")));
    }();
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

namespace {

// SetupAPI from System32 at run time: the elevated worker never picks up a setupapi.dll from beside
// the program.
struct SetupApi {
    decltype(&::SetupDiGetClassDevsW) get_class_devs = nullptr;
    decltype(&::SetupDiEnumDeviceInfo) enum_device_info = nullptr;
    decltype(&::SetupDiGetDeviceRegistryPropertyW) get_property = nullptr;
    decltype(&::SetupDiSetClassInstallParamsW) set_install_params = nullptr;
    decltype(&::SetupDiCallClassInstaller) call_class_installer = nullptr;
    decltype(&::SetupDiDestroyDeviceInfoList) destroy_list = nullptr;
    bool ok() const {
        return get_class_devs && enum_device_info && get_property && set_install_params && call_class_installer && destroy_list;
    }
};

const SetupApi& setupapi() {
    static const SetupApi api = [] {
        SetupApi a;
        HMODULE m = ::LoadLibraryExW(L"setupapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!m) return a;
        auto get = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(reinterpret_cast<void*>(::GetProcAddress(m, name)));
        };
        get(a.get_class_devs, "SetupDiGetClassDevsW");
        get(a.enum_device_info, "SetupDiEnumDeviceInfo");
        get(a.get_property, "SetupDiGetDeviceRegistryPropertyW");
        get(a.set_install_params, "SetupDiSetClassInstallParamsW");
        get(a.call_class_installer, "SetupDiCallClassInstaller");
        get(a.destroy_list, "SetupDiDestroyDeviceInfoList");
        return a;
    }();
    return api;
}

}  // namespace

Result<void> restart(std::string_view driver_key) {
    static const GUID net_class = {0x4d36e972, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    auto& api = setupapi();
    if (!api.ok()) return std::unexpected(win32::error(ERROR_PROC_NOT_FOUND));
    HDEVINFO set = api.get_class_devs(&net_class, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
    auto want = std::string(driver_key);
    Result<void> out = std::unexpected(win32::error(ERROR_FILE_NOT_FOUND));
    for (DWORD i = 0; i < 256; ++i) {
        SP_DEVINFO_DATA dev{};
        dev.cbSize = sizeof dev;
        if (!api.enum_device_info(set, i, &dev)) break;
        BYTE buf[256] = {};
        if (!api.get_property(set, &dev, SPDRP_DRIVER, nullptr, buf, sizeof buf, nullptr)) continue;
        std::wstring key(reinterpret_cast<const wchar_t*>(buf), wcsnlen(reinterpret_cast<const wchar_t*>(buf), 128));
        if (!os::iequals_ascii(win32::narrow(key), want)) continue;
        SP_PROPCHANGE_PARAMS p{};
        p.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
        p.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        p.StateChange = DICS_PROPCHANGE;
        p.Scope = DICS_FLAG_GLOBAL;
        p.HwProfile = 0;
        if (api.set_install_params(set, &dev, &p.ClassInstallHeader, sizeof p) &&
            api.call_class_installer(DIF_PROPERTYCHANGE, set, &dev))
            out = {};
        else
            out = std::unexpected(win32::last_error());
        break;  // the first matching device ends the walk, whatever the outcome
    }
    api.destroy_list(set);
    return out;
}

}  // namespace os::netcard

namespace os::mouse {

void apply(std::int32_t threshold1, std::int32_t threshold2, std::int32_t speed) {
    int v[3] = {threshold1, threshold2, speed};
    ::SystemParametersInfoW(SPI_SETMOUSE, 0, v, SPIF_SENDCHANGE);
}

}  // namespace os::mouse
