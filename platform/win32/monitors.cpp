/*
 * Lists the display monitors by letting EnumDisplayMonitors call back for each one, with the
 * result vector passed along as the callback's context value.
 */
#include <windows.h>

#include "platform/os/monitors.h"

namespace os {

namespace {

BOOL CALLBACK each(HMONITOR m, HDC, LPRECT, LPARAM ctx) {
    auto& out = *reinterpret_cast<std::vector<MonitorInfo>*>(ctx);
    MONITORINFOEXW info{};
    // The size marks this as the extended record, the one that carries the device name.
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(m, &info)) return TRUE;  // skip this one, keep enumerating
    MonitorInfo i;
    i.device.assign(reinterpret_cast<const char16_t*>(info.szDevice), std::size(info.szDevice));
    // Virtual screen coordinates: a monitor left of the primary one has negative values, and right
    // and bottom lie just outside the area.
    i.left = info.rcMonitor.left;
    i.top = info.rcMonitor.top;
    i.right = info.rcMonitor.right;
    i.bottom = info.rcMonitor.bottom;
    i.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    out.push_back(std::move(i));
    return TRUE;
}

}  // namespace

std::vector<MonitorInfo> monitors() {
    std::vector<MonitorInfo> out;
    ::EnumDisplayMonitors(nullptr, nullptr, each, reinterpret_cast<LPARAM>(&out));
    return out;
}

}  // namespace os
