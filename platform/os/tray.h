// The notification-area icon of a window (Shell_NotifyIconW) and the pop-up menu it opens.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/wnd.h"

namespace os::tray {

// NIM_ADD with message, icon and tip: the icon of resource 1 at the system's small-icon size (loaded
// shared), `callback` sent to the window with the mouse message as lParam (no interface version is
// set), and the tip cut to 127 UTF-16 units.
[[nodiscard]] bool add(wnd::Handle w, std::uint32_t id, std::uint32_t callback, std::string_view tip);
// NIM_DELETE.
void remove(wnd::Handle w, std::uint32_t id);

struct Item {
    std::uint32_t id = 0;
    std::string text;  // a tab separates the shortcut shown on the right
    friend bool operator==(const Item&, const Item&) = default;
};
// Reads the cursor position, brings `owner` to the foreground and shows the pop-up menu there
// (TPM_RETURNCMD | TPM_RIGHTBUTTON, owned by `owner`), then destroys it. The chosen item's id, 0 when the
// menu was dismissed. Runs a modal loop: the thread's messages are dispatched meanwhile.
[[nodiscard]] std::uint32_t menu(wnd::Handle owner, std::span<const Item> items);

}  // namespace os::tray
