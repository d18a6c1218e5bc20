// The simulated PC's side of the program's own windows (os::wnd, os::wnd::Paint, os::tray, os::front,
// os::hotkey::add_for): the windows live in this process, each with a pixmap that painting draws into,
// and are listed in the machine's desktop so other processes find them and post to them. The message
// loop takes, in this order: posted messages (and mouse input); what changed in the machine (messages
// posted by other processes, WM_DISPLAYCHANGE and WM_DPICHANGED when the monitors change, the
// foreground hook when the foreground window changes, WM_HOTKEY for a press of a registered key);
// WM_PAINT for a visible window with an update region; WM_TIMER for a due timer. Tests look at every
// window, its pixmap, the tray and the menus here, and can hold the clock still.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/tray.h"
#include "platform/os/wnd.h"

namespace sim::wnd {

using os::wnd::Area;
using os::wnd::Handle;

struct Settings {
    // os::wnd::now() and every timer move only by advance(), so that a test steps through time exactly
    bool manual_clock = false;
    bool fail_register = false;            // every window class registration fails
    std::vector<std::string> fail_create;  // the classes whose windows cannot be created
    bool fail_hook = false;                // the foreground hook cannot be installed
};

// Replaces the settings and empties the records (menus, tuning) and restarts the held clock; for use
// between runs of a program (its windows, icons and hooks stay as they are).
void configure(Settings s = {});
// The item the user picks in the next pop-up menus (0: the menu is dismissed).
void choose(std::uint32_t item);
// Moves the held clock on (manual_clock).
void advance(std::chrono::milliseconds d);
// Waits (at most 20 s) until every thread with a message loop has seen the machine and its queue as
// they are now and has nothing left to do at the current time.
void settle();

struct Timer {
    std::uintptr_t id = 0;
    std::uint32_t ms = 0;
    std::optional<std::uint32_t> tolerance;  // set as a coalescable timer
};

struct View {
    Handle h = 0;
    std::string cls, title;
    std::uint32_t style = 0, ex_style = 0;
    Area rect;
    bool visible = false;
    std::optional<std::uint8_t> alpha;  // the layered alpha last set
    std::vector<Timer> timers;
};
// This process's windows, in the order they were created.
std::vector<View> windows();
// The window's pixmap: w x h pixels of its rectangle, blue, green, red, unused; empty when it is gone.
std::vector<std::uint8_t> pixels(Handle h);

struct Icon {
    Handle window = 0;
    std::uint32_t id = 0, callback = 0;
    std::string tip;
};
// The notification-area icons this process shows.
std::vector<Icon> tray();
// Every pop-up menu shown, in order.
std::vector<std::vector<os::tray::Item>> menus();
// The user clicks every icon of the notification area (`button`: WM_LBUTTONUP or WM_RBUTTONUP).
void tray_click(std::uint32_t button);
// The shell restarts: every icon goes, and every top-level window gets the "TaskbarCreated" message.
void restart_shell();

// The user double-clicks the window at (x, y) of it: WM_MOUSEACTIVATE, and unless the window refuses
// activation it becomes the foreground window; then the button messages (a double-click message only
// for a class with CS_DBLCLKS).
void double_click(Handle h, std::int32_t x = 0, std::int32_t y = 0);

struct Tuning {
    bool lowered = false;    // below-normal priority asked for
    bool throttled = false;  // execution-speed power throttling asked for
};
Tuning tuning();
// The installed foreground hooks.
std::size_t hooks();

// Below the seam: a post to a window of this process goes into its thread's queue (false: not ours).
bool post_local(Handle h, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);

}  // namespace sim::wnd
