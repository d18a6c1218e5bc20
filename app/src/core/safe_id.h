// Ids the user typed, reduced before an error sentence repeats them.
#pragma once
#include <string>
#include <string_view>

namespace core {

// Keeps ASCII letters, digits, "_" and "-", drops every other byte, and stops after 24 kept characters.
std::string safe_id(std::string_view text);

}  // namespace core
