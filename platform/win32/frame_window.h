// The framework's own window on Windows (exposed for the tests of its class and sizes).
#pragma once
#include <windows.h>

#include "platform/os/frame.h"

namespace win32::frame {

inline constexpr wchar_t main_class[] = L"KorvelinWindow";
inline constexpr wchar_t instance_class[] = L"KorvelinInstance";

// Registers the window class (once) and creates the frameless main window, hidden, centred on the
// primary monitor at the configuration's logical size; nullptr on failure.
HWND create_main_window(const os::frame::Config& config);

// The minimum outer size of the window at a DPI (the configuration's minimum in logical pixels).
SIZE min_size(const os::frame::Config& config, UINT dpi);

// A straight-alpha RGBA picture as an icon; nullptr when it cannot be made.
HICON icon_from_rgba(const std::uint8_t* rgba, int width, int height);

}  // namespace win32::frame
