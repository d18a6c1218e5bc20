// The hexadecimal codec of the elevated workers' argument: two lower-case digits per byte.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boost {

inline constexpr std::size_t max_hex = 64000;

std::string hex(std::string_view bytes);
// Nothing unless the text has an even length of at most 64,000 and every pair is two hex digits
// (either case).
std::optional<std::string> unhex(std::string_view text);

}  // namespace boost
