// Text helpers of the diagnosis: UTF-16 from Windows to clean UTF-8, full Unicode case mapping,
// Unicode white space, and cutting at a number of characters.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace diag {

// The UTF-16 units cut at the first NUL within `limit` units (at most `limit` units in all), converted
// to UTF-8 with U+FFFD for unpaired surrogates, split at Unicode white space and joined with one blank:
// no blank at either end, every inner run of white space one blank.
std::string wide_words(std::u16string_view units, std::size_t limit);
inline std::string wide_words(std::u16string_view units) { return wide_words(units, units.size()); }

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Full Unicode lower and upper case (mappings to several characters included, final sigma in lower
// case). Invalid UTF-8 becomes U+FFFD.
std::string lower(std::string_view utf8);
std::string upper(std::string_view utf8);

// The first `n` Unicode scalar values of a UTF-8 text.
std::string cut_chars(std::string_view utf8, std::size_t n);

// Blanks (Unicode white space) removed at both ends.
std::string trim(std::string_view utf8);

// UTF-8 <-> Unicode scalar values (invalid UTF-8 becomes U+FFFD).
std::u32string scalars(std::string_view utf8);
std::string utf8(std::u32string_view scalars);

}  // namespace diag
