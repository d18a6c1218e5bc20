// UTF-8 <-> UTF-16 conversion. The program keeps UTF-8 everywhere; text handed to Windows is UTF-16.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// One Unicode scalar value from the UTF-8 at s[i] (i < s.size()), with i moved past it. An invalid or
// cut-off sequence (overlong forms, surrogates and values past U+10FFFF included) gives U+FFFD and
// moves i by one byte.
[[nodiscard]] char32_t utf8_next(std::string_view s, std::size_t& i);
// Appends the Unicode scalar value c as UTF-8.
void utf8_append(std::string& out, char32_t c);

// Lossy: an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string to_utf8(std::u16string_view s);
// Invalid UTF-8 sequences become U+FFFD.
[[nodiscard]] std::u16string to_utf16(std::string_view s);

// UTF-16LE bytes (as the registry stores texts) <-> UTF-16 units; an odd last byte is dropped.
[[nodiscard]] std::u16string from_le_bytes(const void* data, std::size_t size);
[[nodiscard]] std::string to_le_bytes(std::u16string_view s);

// ASCII-only case folding, the way Windows compares names in the registry and file system for ASCII.
[[nodiscard]] std::string ascii_lower(std::string_view s);
[[nodiscard]] bool iequals_ascii(std::string_view a, std::string_view b);

// A number written in decimal and nothing else: an optional sign, digits with an optional point (or a
// point and digits), an optional exponent. No blanks, no hexadecimal, no "inf" or "nan", and the same
// whatever the locale. Out of a double's range (too large, or too small to tell from zero) gives none.
[[nodiscard]] std::optional<double> decimal(std::string_view text);

}  // namespace os
