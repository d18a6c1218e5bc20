// Stepping aside: whether the window in front is a full-screen program, and which monitor it fills.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/foreground.h"

namespace win {

// The shell's own windows (desktop, taskbars, Start and its hosts), which never count as full screen.
bool shell_class(std::string_view cls);

// The foreground window's rectangle when it may be a full-screen program: it exists, is not the shell's
// desktop window, not minimised, visible, of another process than `own_pid`, of no shell class, and its
// rectangle could be read.
std::optional<os::wnd::Area> candidate(const os::front::Front& f, std::uint32_t own_pid);

// Whether window rectangle f fills the monitor: both have a positive size, f reaches every edge of the
// monitor, and it is at most 64 pixels wider and 64 pixels taller (a maximised window's frame overhangs;
// a window spanning two monitors fills neither).
bool fills(const os::wnd::Area& f, const os::wnd::Area& monitor);

}  // namespace win
