// Text helpers the modules share: texts Windows hands over (UTF-16 buffers), UTF-8 with U+FFFD for
// what is not valid, Unicode white space, full Unicode case mapping and cutting at characters. Every
// result is valid UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// A letter or a digit in the Unicode sense: general category L* or N*.
bool is_letter_or_digit(char32_t c);

// Whether the bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view bytes);

// UTF-8 <-> Unicode scalar values (each invalid byte becomes U+FFFD).
std::u32string scalars(std::string_view utf8);
std::string utf8(std::u32string_view scalars);
// Bytes as UTF-8, each invalid sequence replaced by U+FFFD (one per byte it cannot use).
std::string lossy(std::string_view bytes);

// Blanks (Unicode white space) removed at both ends.
std::string trim(std::string_view utf8);

// The first `n` Unicode scalar values of a UTF-8 text.
std::string first_chars(std::string_view utf8, std::size_t n);

// Full Unicode lower and upper case: mappings to several characters included (U+0130 lower-cases to
// "i" and a combining dot, U+00DF upper-cases to "SS"), and final sigma in lower case. Invalid UTF-8
// becomes U+FFFD.
std::string lower(std::string_view utf8);
std::string upper(std::string_view utf8);

// The UTF-16 units cut at the first NUL within `limit` units (at most `limit` units in all), converted
// to UTF-8 with U+FFFD for unpaired surrogates, split at Unicode white space and joined with one blank:
// no blank at either end, every inner run of white space one blank.
std::string wide_words(std::u16string_view units, std::size_t limit);
inline std::string wide_words(std::u16string_view units) { return wide_words(units, units.size()); }

// At most n UTF-16 units, up to the first NUL, decoded with U+FFFD for unpaired surrogates, with white
// space trimmed at both ends.
std::string wide_text(const char16_t* units, std::size_t n);

// Every `from` in s replaced by `to`, left to right; what a replacement puts in is not searched again.
// An empty `from` changes nothing.
void replace_all(std::string& s, std::string_view from, std::string_view to);

}  // namespace text
