// What the graphics report reads about games' files through other modules: the settings files a game
// keeps, and paths as Windows writes them (Steam's registry value and library list) on this system.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace gpu {

// The game's settings files, one per account, as the games module finds them.
std::vector<std::filesystem::path> settings_files(std::string_view game);
// An absolute Windows path ("C:\Program Files (x86)\Steam\steamapps") as a path of this system.
std::optional<std::filesystem::path> local_path(std::string_view windows_path);
// A UTF-8 text as a path, whatever the system's code page.
std::filesystem::path utf8_path(std::string_view utf8);

}  // namespace gpu
