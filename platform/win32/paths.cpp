// Windows paths on Windows: the text is the path, and the file system itself ignores letter case.
#include "platform/os/paths.h"

namespace os {

std::optional<std::filesystem::path> from_windows(std::string_view text) {
    bool drive = text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':' &&
                 (text[2] == '\\' || text[2] == '/');
    bool share = text.size() >= 3 && (text[0] == '\\' || text[0] == '/') && (text[1] == '\\' || text[1] == '/') &&
                 text[2] != '\\' && text[2] != '/';
    if (!drive && !share) return std::nullopt;
    return path_of(text);
}

std::filesystem::path case_path(const std::filesystem::path& p) { return p; }

}  // namespace os
