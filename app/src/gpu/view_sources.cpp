/*
 * Turns Windows path text into filesystem paths; an absolute path must have a colon and backslash
 * after its first character, so "C:/x" gives nothing.
 */
#include "app/src/gpu/view_sources.h"

#include <string>

namespace gpu {

std::vector<std::filesystem::path> settings_files(std::string_view) { return {}; }

std::optional<std::filesystem::path> local_path(std::string_view windows_path) {
    if (windows_path.size() < 3 || windows_path[1] != ':' || windows_path[2] != '\\') return std::nullopt;
    return utf8_path(windows_path);
}

std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace gpu
