// Paths as Windows writes them in the registry and in other programs' files, and names as the file
// system compares them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// UTF-8 text <-> path, whatever the system's code page.
[[nodiscard]] inline std::filesystem::path path_of(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
[[nodiscard]] inline std::string utf8_of(const std::filesystem::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// An absolute Windows path ("C:\Program Files (x86)\Steam", "d:/SteamLibrary", "\\server\share\x") as a
// path of this system; nothing for a relative or empty one ("Steam", "\Games", "C:Games").
// On the simulated PC, "C:\a\b" is <drive>/a/b and another letter's "X:\a\b" is <drive>-X/a/b (the
// upper-case letter appended to the drive folder's name); share paths have no place there. Each part
// that exists is spelled as on disk (see case_path).
[[nodiscard]] std::optional<std::filesystem::path> from_windows(std::string_view text);

// The path with each part that exists spelled as the folder holds it. Windows compares names without
// regard to case, so there the path comes back as it is; the simulated PC looks up a part that is not
// there exactly among its folder's entries with ASCII letters folded (the first in byte order wins).
[[nodiscard]] std::filesystem::path case_path(const std::filesystem::path& p);

}  // namespace os
