// Power status, drives and the NVIDIA driver's entry point over the Windows API.
#include <windows.h>
#include <winioctl.h>

#include <mutex>

#include "platform/os/drives.h"
#include "platform/os/nvapi.h"
#include "platform/os/power.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::power {

// The fields are passed on as Windows gives them; 255 stands for unknown in each of the three.
std::optional<Status> status() {
    SYSTEM_POWER_STATUS s{};
    if (!::GetSystemPowerStatus(&s)) return std::nullopt;
    return Status{s.ACLineStatus, s.BatteryFlag, s.BatteryLifePercent};
}

}  // namespace os::power

namespace os::drives {

std::vector<Drive> list() {
    std::vector<Drive> out;
    // Bit 0 is A:, bit 1 is B: and so on, so a mask of 12 (bits 2 and 3) lists C: and D:. A failed
    // call gives 0 and so an empty list.
    DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        Drive d;
        // The volume calls below need the trailing backslash.
        d.root = std::string(1, char('A' + i)) + ":\\";
        auto w = win32::wide(d.root);
        // The cast relies on Type having the same numbers as the Windows DRIVE_ constants.
        d.type = Type(::GetDriveTypeW(w.c_str()));
        wchar_t label[MAX_PATH + 1] = {};
        // no error box for an empty card reader or optical drive
        UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        // A drive without readable media is still listed, with an empty label.
        if (::GetVolumeInformationW(w.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
            d.label = win32::narrow(label);
        ULARGE_INTEGER avail{}, total{}, free{};
        if (::GetDiskFreeSpaceExW(w.c_str(), &avail, &total, &free)) {
            d.total = total.QuadPart;
            // This is the space open to the calling user, which a quota can make smaller than the
            // volume's total free space.
            d.free = avail.QuadPart;
            d.sizes_known = true;
        }
        ::SetErrorMode(old);
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<bool> seek_penalty(const std::string& volume) {
    // The volume is a bare "C:", giving \\.\C:, the device itself. With a trailing backslash the
    // name would mean the root directory.
    std::wstring dev = L"\\\\.\\" + win32::wide(volume);
    // An access mask of 0 is enough for a property query and needs no administrator rights.
    win32::FileHandle h(::CreateFileW(dev.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return std::nullopt;
    STORAGE_PROPERTY_QUERY q{};
    q.PropertyId = StorageDeviceSeekPenaltyProperty;
    q.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR d{};
    DWORD n = 0;
    // An answer shorter than the descriptor leaves the flag unset, so it counts as unknown, not as
    // "no penalty".
    if (!::DeviceIoControl(h.get(), IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, &d, sizeof d, &n, nullptr) ||
        n < sizeof d)
        return std::nullopt;
    return d.IncursSeekPenalty != FALSE;
}

}  // namespace os::drives

namespace os::nvapi {

namespace {

using QueryInterface = void* (*)(std::uint32_t);

QueryInterface entry() {
    // from System32 only: a planted nvapi64.dll beside the program is never loaded
    static QueryInterface q = win32::system_function<QueryInterface>(L"nvapi64.dll", "nvapi_QueryInterface");
    return q;
}

}  // namespace

bool present() { return entry() != nullptr; }

void* query(std::uint32_t id) {
    // The result is whatever address the driver returns for this id, or null when the driver is
    // not installed.
    auto q = entry();
    return q ? q(id) : nullptr;
}

}  // namespace os::nvapi
