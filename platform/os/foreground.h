// The foreground window as it stands (which window the user is in front of), and the event hook that
// tells when it changes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/wnd.h"

namespace os::front {

// GetForegroundWindow with what is known of it.
struct Front {
    bool exists = false;     // there is a foreground window
    bool shell = false;      // it is the shell's desktop window (GetShellWindow)
    bool minimised = false;  // IsIconic
    bool visible = false;    // IsWindowVisible
    std::uint32_t pid = 0;   // its process (GetWindowThreadProcessId)
    std::string cls;         // its class name, read up to 63 characters
    std::optional<wnd::Area> rect;  // GetWindowRect; nothing when it cannot be read
};
[[nodiscard]] Front foreground();

using Callback = void (*)();
// SetWinEventHook for EVENT_SYSTEM_FOREGROUND only, out of context (delivered through the calling
// thread's message loop) and skipping this process's own events; 0 when it could not be installed.
[[nodiscard]] std::uintptr_t hook(Callback on_change);
void unhook(std::uintptr_t hook);

}  // namespace os::front
