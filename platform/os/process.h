// Processes: the running list, starting programs (plain, hidden or elevated), opening things through
// the shell, and the top-level windows other programs own.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os::proc {

struct Process {
    std::uint32_t pid = 0;
    std::uint32_t parent = 0;
    std::string exe;  // the image file name as the snapshot gives it ("cs2.exe")
};

// A Toolhelp snapshot of every process. A failed snapshot is an error, never an empty list.
[[nodiscard]] Result<std::vector<Process>> snapshot();

// Full path of a process's image; nothing when the process is gone or not accessible.
[[nodiscard]] std::optional<std::filesystem::path> image_path(std::uint32_t pid);

struct Launch {
    std::filesystem::path exe;      // the program (a full path, or a system tool name such as "taskkill.exe")
    std::vector<std::string> args;  // each argument quoted by the seam as Windows' parser expects
    std::string verb = "open";      // "runas" asks Windows for administrator rights
    bool hidden = false;            // no console window or visible window
};

// Starts the program and does not wait for it. With "runas", a declined prompt is CANCELLED (1223).
[[nodiscard]] Result<void> start(const Launch& l);

struct Exit {
    bool finished = false;   // false: still running at the time-out (then ended when asked to)
    std::uint32_t code = 0;  // the exit code when finished
    bool stopped = false;    // not finished, asked to end it: it has ended (false: it may still run)
};

// Starts the program and waits at most `timeout` for it to end. With end_on_timeout a program still
// running then is ended; its Exit says finished = false either way.
[[nodiscard]] Result<Exit> run(const Launch& l, std::chrono::milliseconds timeout, bool end_on_timeout);

// The command line Windows would see for a Launch's arguments (exposed for tests).
[[nodiscard]] std::string quote_args(const std::vector<std::string>& args);

// Opens a document, folder, address or settings page through the shell (ShellExecuteW with `verb`).
[[nodiscard]] Result<void> shell_open(std::string_view target, std::string_view verb = "open", std::string_view params = {});

}  // namespace os::proc

namespace os::window {

using Handle = std::uintptr_t;

// The first top-level window of the class (and title, when given).
[[nodiscard]] std::optional<Handle> find(std::optional<std::string_view> cls, std::optional<std::string_view> title = std::nullopt);
// PostMessageW; false when the window is gone.
[[nodiscard]] bool post(Handle w, std::uint32_t msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
// ShowWindow(SW_RESTORE) and SetForegroundWindow.
void restore_and_focus(Handle w);

inline constexpr std::uint32_t msg_close = 0x0010;  // WM_CLOSE
inline constexpr std::uint32_t msg_app = 0x8000;    // WM_APP

}  // namespace os::window
