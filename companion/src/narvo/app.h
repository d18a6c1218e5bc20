// The companion program Narvo: its one state record, the hidden main window with its timers, hotkey and
// notification-area icon, the covers over the idle monitors and the frame tick that animates them. It
// runs on one thread, inside the window procedures. Everything here is decided over the seam (os::wnd,
// os::tray, os::front), so the Linux build runs this same program against the simulated PC.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "companion/src/scene/tick.h"
#include "platform/os/tray.h"
#include "platform/os/wnd.h"

namespace win {

using os::wnd::Handle;
using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::string_view MAIN_CLASS = "KorvelinNarvo";
inline constexpr std::string_view COVER_CLASS = "KorvelinNarvoScreen";
inline constexpr std::string_view MUTEX = "Local\\KorvelinNarvo";

// Messages of the main window: the tray icon's callback, reload (the main program sends it after a
// save, a second copy when it starts), and a look at the foreground window.
inline constexpr std::uint32_t WM_TRAY = os::wnd::msg_app + 1;
inline constexpr std::uint32_t WM_RELOAD = os::wnd::msg_app + 2;
inline constexpr std::uint32_t WM_FRONT = os::wnd::msg_app + 3;
// The frame tick, and the one-shot delay before a rebuild.
inline constexpr std::uintptr_t FRAME_TIMER = 1;
inline constexpr std::uintptr_t REBUILD_TIMER = 2;

// Window styles of a cover: never activated, layered while it fades in, no taskbar button, topmost.
inline constexpr std::uint32_t COVER_EX_STYLE =
    os::wnd::ex_no_activate | os::wnd::ex_layered | os::wnd::ex_tool_window | os::wnd::ex_topmost;
inline constexpr std::uint32_t COVER_STYLE = os::wnd::style_popup | os::wnd::style_clip_children;

inline constexpr std::string_view SECOND_SCREEN =
    "Narvo calms the screens you are not playing on, so it needs a second screen.\n\n"
    "Plug one in and open Narvo again.";

// One covered monitor.
struct Cover {
    scene::Scene scene;
    scene::Stage stage;  // the moving logo, the ripple's area and time, the time paints render at
    Handle window = 0;
    os::wnd::Area rect;  // the monitor, desktop pixels
    bool hidden = false;  // a full-screen window fills its monitor
};

// The companion's whole state (one per process, in the thread's cell while it runs).
struct App {
    std::vector<Cover> covers;  // in the order they were made
    bool try_mode = false;
    float try_secs = 8;
    Instant started, last_tick, built;  // T counts from `started`, t from `built`
    Handle main_window = 0;
    std::uint64_t slot = 0;  // floor(T / 20) at the last tick
    double next_bg = 0, next_sprite = 0, next_front = 0;
    std::uint32_t hour = 0, minute = 0, second = 0;  // local time at the last tick
    bool faded = false;      // the current covers have faded in
    bool intro_done = false;  // the start-up hint has run its course
    bool hotkey = false;     // Ctrl+Alt+F is registered
};

// The program: the arguments after its name in, the exit code out (0; 2 when a window class cannot be
// registered; 3 when the main window cannot be made).
int run(std::span<const std::string> args);

// The window procedures.
std::intptr_t main_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);
std::intptr_t cover_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);

// Replaces every cover from the settings file and the monitors as they are now.
void rebuild();
// Steps the covers aside, or back, by the window in front.
void check_front();
// Sets the frame timer's period from what the visible covers show.
void retime(App& app);
// The foreground hook: a look at the foreground window later, from the main window.
void on_front();

// The notification-area icon of the main window.
enum class TrayOp { add, remove };
bool tray(Handle window, TrayOp op, bool hotkey);
std::string tray_tip(bool hotkey);
// The tray menu: "Turn off Narvo" (1) and, when the main program is there, "Open Narvo menu" (2).
std::vector<os::tray::Item> menu_items(bool hotkey, bool have_app);

// Korvelin.exe beside the executable `exe`, when something of that name is there.
std::optional<std::filesystem::path> korvelin_beside(const std::filesystem::path& exe);
// The same beside the running executable.
std::optional<std::filesystem::path> korvelin();
// Starts the main program's Narvo-only window (Korvelin.exe --narvo-app) without waiting; true when the
// process was started.
bool open_app();

}  // namespace win
