// Environment variables and the folders Windows names for the current user.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The variable's value; nothing when it is not set (a variable set to "" gives "").
[[nodiscard]] std::optional<std::string> env(std::string_view name);

// The system's temporary folder for the current user (GetTempPathW on Windows).
[[nodiscard]] std::filesystem::path temp_dir();

enum class Folder {
    local_app_data,  // %LOCALAPPDATA%
    roaming_app_data,  // %APPDATA%
    documents,       // the user's Documents
    saved_games,     // the user's Saved Games
    profile,         // %USERPROFILE%
    program_data,    // %ProgramData%
    windows,         // %SystemRoot%
    system,          // %SystemRoot%\System32
    program_files,   // Program Files (64-bit)
};

// The known folder; nothing when the system does not report it.
[[nodiscard]] std::optional<std::filesystem::path> known_folder(Folder f);

// The command line as UTF-8 texts, argument 0 first (on Windows from the wide command line; argc and
// argv are used only on Linux).
[[nodiscard]] std::vector<std::string> args(int argc, char** argv);

// Full path of this program's executable, and the folder it lies in.
[[nodiscard]] std::filesystem::path exe_path();
[[nodiscard]] inline std::filesystem::path exe_dir() { return exe_path().parent_path(); }

// Sets a variable for this process (nothing: removes it); used by tests and before starting children.
void set_env(std::string_view name, const std::optional<std::string>& value);

// This process's id.
[[nodiscard]] unsigned long process_id();

// From now on DLLs are looked for in the system folder only, never in the program's folder or the
// current one (SetDefaultDllDirectories); the delay-loaded system DLLs are then loaded from there. The
// entry points call it first thing. Nothing on the simulated PC.
void system_dlls_only();

}  // namespace os
