// Text helpers of the live monitor: texts Windows hands over (UTF-16 buffers, UTF-8 bytes from the
// NVIDIA driver), Unicode lower case for grouping program names, and f32 numbers in answers.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mon {

// At most n UTF-16 units, up to the first NUL, decoded with U+FFFD for unpaired surrogates, with white
// space trimmed at both ends.
std::string wide_text(const char16_t* units, std::size_t n);

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Unicode white space (White_Space) trimmed from both ends.
std::string trim(std::string_view s);

// Full Unicode lower case of UTF-8 text (one character may become two, as U+0130 does).
std::string lower(std::string_view s);

// The first n Unicode characters of UTF-8 text.
std::string first_chars(std::string_view s, std::size_t n);

// An f32 as the shortest decimal that reads back to the same f32; null when it is not finite.
nlohmann::ordered_json f32_json(float v);

}  // namespace mon
