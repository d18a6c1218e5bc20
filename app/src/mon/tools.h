// Windows' own repair and inspection tools, started through the shell from a compiled-in table.
#pragma once
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/src/cmd/dispatch.h"
#include "platform/os/error.h"
#include "platform/os/system_dir.h"

namespace mon {

struct WinTool {
    std::string_view id;
    std::string_view program;  // in the system folder
    std::string_view params;   // "{SYS}" the system folder, "{DRIVE}" its drive ("C:")
    std::string_view verb;     // "runas" where the tool needs administrator rights
};

std::span<const WinTool> win_tools();
// Exact match on the id; nothing for any other text.
const WinTool* find_win_tool(std::string_view id);

inline constexpr std::string_view no_system_folder = "Windows folder not found";

// The system folder as GetSystemDirectoryW gave it into 300 units, checked to be of the form "X:\...".
[[nodiscard]] std::expected<std::string, std::string> system_folder(const os::SystemDir& d);
// Every "{SYS}" replaced by the folder, then every "{DRIVE}" by its drive.
std::string fill_params(std::string_view params, std::string_view sys, std::string_view drive);

// Opens a file through the shell (ShellExecuteW with the verb and parameters).
using ShellOpen = std::function<os::Result<void>(const std::string& file, const std::string& verb, const std::string& params)>;
using SystemDirFn = std::function<os::SystemDir(std::uint32_t capacity)>;

// open_tool: null once the tool was started, or the sentence for the user.
[[nodiscard]] cmd::Answer start_tool(std::string_view id, const SystemDirFn& sysdir, const ShellOpen& open);
// mon_resmon: Resource Monitor.
[[nodiscard]] cmd::Answer start_resmon(const SystemDirFn& sysdir, const ShellOpen& open);

// The seam's shell and system folder.
ShellOpen system_shell();

}  // namespace mon
