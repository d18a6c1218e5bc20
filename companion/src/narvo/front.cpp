/*
 * Decides in two steps for check_front: candidate drops a foreground window that cannot count,
 * then fills compares the remaining rectangle with each cover's monitor.
 */
#include "companion/src/narvo/front.h"

#include <array>

namespace win {

bool shell_class(std::string_view cls) {
    static constexpr std::array<std::string_view, 6> names = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                              "Shell_SecondaryTrayWnd", "Windows.UI.Core.CoreWindow",
                                                              "XamlExplorerHostIslandWindow"};
    for (auto n : names)
        if (cls == n) return true;
    return false;
}

std::optional<os::wnd::Area> candidate(const os::front::Front& f, std::uint32_t own_pid) {
    if (!f.exists || f.shell || f.minimised || !f.visible || f.pid == own_pid || shell_class(f.cls)) return std::nullopt;
    return f.rect;
}

bool fills(const os::wnd::Area& f, const os::wnd::Area& m) {
    if (f.w <= 0 || f.h <= 0 || m.w <= 0 || m.h <= 0) return false;
    std::int64_t fr = std::int64_t(f.x) + f.w, fb = std::int64_t(f.y) + f.h;
    std::int64_t mr = std::int64_t(m.x) + m.w, mb = std::int64_t(m.y) + m.h;
    // On a 1920 x 1080 monitor at 0,0, a window at -8,-8 sized 1936 x 1096 passes, being 16 larger
    // each way; one 3840 wide is 1920 over and fails.
    return f.x <= m.x && f.y <= m.y && fr >= mr && fb >= mb && std::int64_t(f.w) - m.w <= 64 &&
           std::int64_t(f.h) - m.h <= 64;
}

}  // namespace win
