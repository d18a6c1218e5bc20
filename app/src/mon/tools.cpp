/*
 * Starts Windows tools through the shell by id. start_tool looks the id up in a fixed table, so
 * the caller's text only selects an entry and never becomes part of a command line. start_resmon
 * takes the same route with a fixed program. Both get the folder lookup and the shell as
 * functions, check the folder before opening anything, and answer null or a sentence for the user.
 */
#include "app/src/mon/tools.h"

#include "app/src/text/text.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

namespace mon {

namespace {

// In the cmd.exe entries, /k keeps the window open after the last command so the result can be
// read, and & runs the next command even when the one before it failed.
constexpr WinTool table[] = {
    {"disk", "cmd.exe",
     "/k title Check the Windows drive & \"{SYS}\\chkdsk.exe\" {DRIVE} /scan & echo. & echo All done. You can close "
     "this window.",
     "runas"},
    {"repair", "cmd.exe",
     "/k title Repair Windows files & \"{SYS}\\Dism.exe\" /Online /Cleanup-Image /RestoreHealth & \"{SYS}\\sfc.exe\" "
     "/scannow & echo. & echo All done. You can close this window.",
     "runas"},
    {"memory", "mdsched.exe", "", "open"},
    {"history", "perfmon.exe", "/rel", "open"},
    {"defrag", "dfrgui.exe", "", "open"},
    {"cleanmgr", "cleanmgr.exe", "", "open"},
};

// Passed to the folder lookup and compared with the returned length in system_folder, so both uses
// must keep the same number.
constexpr std::uint32_t sysdir_units = 300;

}  // namespace

std::span<const WinTool> win_tools() { return table; }

const WinTool* find_win_tool(std::string_view id) {
    for (auto& t : table)
        if (t.id == id) return &t;
    return nullptr;
}

std::expected<std::string, std::string> system_folder(const os::SystemDir& d) {
    // GetSystemDirectoryW returns 0 on failure and the size it needs when the buffer is too small,
    // so neither length stands for a usable text.
    if (d.length == 0 || d.length >= sysdir_units) return std::unexpected(std::string(no_system_folder));
    auto folder = os::to_utf8(d.text);
    auto one = text::first_chars(folder, 1), three = text::first_chars(folder, 3);
    // For "C:\Windows" one is "C" and the rest of three is ":\", which passes; a network path
    // starting with two backslashes fails. The size test comes first and keeps substr in range.
    if (three.size() < one.size() + 2 || three.substr(one.size()) != ":\\") return std::unexpected(std::string(no_system_folder));
    return folder;
}

std::string fill_params(std::string_view params, std::string_view sys, std::string_view drive) {
    std::string out(params);
    text::replace_all(out, "{SYS}", sys);
    text::replace_all(out, "{DRIVE}", drive);
    return out;
}

cmd::Answer start_tool(std::string_view id, const SystemDirFn& sysdir, const ShellOpen& open) {
    auto* tool = find_win_tool(id);
    if (!tool) return std::unexpected(std::string("Unknown tool"));
    auto sys = system_folder(sysdir(sysdir_units));
    if (!sys) return std::unexpected(sys.error());
    // system_folder has already proved that the second character is a colon, so this is a drive
    // such as "C:".
    auto drive = text::first_chars(*sys, 2);
    auto file = *sys + "\\" + std::string(tool->program);
    auto r = open(file, std::string(tool->verb), fill_params(tool->params, *sys, drive));
    if (r) return nullptr;
    // the shell answers "access denied" when the user declines the administrator prompt
    if (r.error().code == os::ACCESS_DENIED || r.error().code == os::CANCELLED)
        return std::unexpected(std::string("Cancelled. Nothing was started."));
    return std::unexpected(std::string("Windows could not open that tool on this PC."));
}

cmd::Answer start_resmon(const SystemDirFn& sysdir, const ShellOpen& open) {
    auto sys = system_folder(sysdir(sysdir_units));
    if (!sys) return std::unexpected(sys.error());
    if (open(*sys + "\\resmon.exe", "open", "")) return nullptr;
    return std::unexpected(std::string("Windows could not open Resource Monitor on this PC."));
}

ShellOpen system_shell() {
    return [](const std::string& file, const std::string& verb, const std::string& params) {
        return os::proc::shell_open(file, verb, params);
    };
}

}  // namespace mon
