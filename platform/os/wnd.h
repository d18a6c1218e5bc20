// The program's own windows (the companion's hidden main window and its covers): window classes and
// their procedures, creating, showing and destroying windows, extended styles and layered alpha,
// invalidation, timers and the thread's message loop. Windows: user32; the simulated PC keeps the
// windows in the process and lists them in the machine's desktop, where other processes find them and
// post to them (os::window::find and post). A window belongs to the thread that created it: use it
// only there.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/process.h"

namespace os::wnd {

using Handle = os::window::Handle;

// The messages the companion handles (WM_*).
inline constexpr std::uint32_t msg_destroy = 0x0002;
inline constexpr std::uint32_t msg_paint = 0x000F;
inline constexpr std::uint32_t msg_close = 0x0010;
inline constexpr std::uint32_t msg_quit = 0x0012;
inline constexpr std::uint32_t msg_erase_background = 0x0014;
inline constexpr std::uint32_t msg_mouse_activate = 0x0021;
inline constexpr std::uint32_t msg_display_change = 0x007E;
inline constexpr std::uint32_t msg_timer = 0x0113;
inline constexpr std::uint32_t msg_left_down = 0x0201;
inline constexpr std::uint32_t msg_left_up = 0x0202;
inline constexpr std::uint32_t msg_left_double = 0x0203;
inline constexpr std::uint32_t msg_right_up = 0x0205;
inline constexpr std::uint32_t msg_dpi_changed = 0x02E0;
inline constexpr std::uint32_t msg_hotkey = 0x0312;
inline constexpr std::uint32_t msg_app = 0x8000;

// Styles (WS_*), extended styles (WS_EX_*), class styles (CS_*), WM_MOUSEACTIVATE answers (MA_*).
inline constexpr std::uint32_t style_popup = 0x80000000;
inline constexpr std::uint32_t style_clip_children = 0x02000000;
inline constexpr std::uint32_t ex_topmost = 0x00000008;
inline constexpr std::uint32_t ex_tool_window = 0x00000080;
inline constexpr std::uint32_t ex_layered = 0x00080000;
inline constexpr std::uint32_t ex_no_activate = 0x08000000;
inline constexpr std::uint32_t class_double_clicks = 0x0008;
inline constexpr std::intptr_t mouse_activate = 1;
inline constexpr std::intptr_t mouse_no_activate = 3;

// A window procedure: the window, the message and its two parameters; the answer.
using Proc = std::intptr_t (*)(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);

// x, y, width, height in desktop pixels (or window pixels, from the window's top-left corner).
struct Area {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// RegisterClassExW with the icon of resource 1 (large and small), the arrow cursor, no background brush
// and no extra bytes.
[[nodiscard]] Result<void> register_class(std::string_view name, std::uint32_t class_style, Proc proc);
// CreateWindowExW without parent or menu.
[[nodiscard]] Result<Handle> create(std::uint32_t ex_style, std::string_view cls, std::string_view title, std::uint32_t style,
                      const Area& at);
// DestroyWindow: the procedure gets WM_DESTROY before this returns.
[[nodiscard]] bool destroy(Handle w);
// DefWindowProcW.
[[nodiscard]] std::intptr_t default_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);
// ShowWindow with SW_SHOWNOACTIVATE and SW_HIDE.
void show_no_activate(Handle w);
void hide(Handle w);
// SetLayeredWindowAttributes with LWA_ALPHA.
[[nodiscard]] bool set_alpha(Handle w, std::uint8_t alpha);
// GetWindowLongPtrW / SetWindowLongPtrW with GWL_EXSTYLE.
[[nodiscard]] std::uint32_t ex_style(Handle w);
void set_ex_style(Handle w, std::uint32_t ex);
// InvalidateRect without erasing; nothing: the whole window.
void invalidate(Handle w, const std::optional<Area>& area = std::nullopt);
// SetTimer, and SetCoalescableTimer with a tolerance (both replace a timer of the same id).
[[nodiscard]] bool set_timer(Handle w, std::uintptr_t id, std::uint32_t ms);
[[nodiscard]] bool set_coalescable_timer(Handle w, std::uintptr_t id, std::uint32_t ms, std::uint32_t tolerance_ms);
void kill_timer(Handle w, std::uintptr_t id);
// RegisterWindowMessageW (0 when it failed).
[[nodiscard]] std::uint32_t register_message(std::string_view name);

struct Msg {
    Handle window = 0;
    std::uint32_t msg = 0;
    std::uintptr_t wp = 0;
    std::intptr_t lp = 0;
};
// GetMessageW for the calling thread: false on WM_QUIT or when the queue cannot be read.
[[nodiscard]] bool get(Msg& m);
// TranslateMessage and DispatchMessageW.
void dispatch(const Msg& m);
// PostQuitMessage.
void post_quit(int code);

// The monotonic clock the timers run by (the simulated PC can hold it still for tests).
[[nodiscard]] std::chrono::steady_clock::time_point now();

}  // namespace os::wnd
