// Paths and UTF-8 text: every path reaches Windows through the wide functions, whatever the system's
// code page, so a folder or file name with any letters in it is opened under its own name.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

inline std::filesystem::path path_of(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8_of(const std::filesystem::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace os
