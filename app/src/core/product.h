// The program's name and version, one constant for the crash note, boot, about, the update check and
// the HTTPS user agent.
#pragma once
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view PRODUCT = "Korvelin";
inline constexpr std::string_view VERSION = "0.4.0";

// "Korvelin/0.4.0", as the HTTPS client introduces itself.
std::string user_agent();

}  // namespace core
