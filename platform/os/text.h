// UTF-8 <-> UTF-16 conversion. The program keeps UTF-8 everywhere; text handed to Windows is UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace os {

// Lossy: an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view s);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string to_utf16(std::string_view s);

// UTF-16LE bytes (as the registry stores texts) <-> UTF-16 units; an odd last byte is dropped.
std::u16string from_le_bytes(const void* data, std::size_t size);
std::string to_le_bytes(std::u16string_view s);

// ASCII-only case folding, the way Windows compares names in the registry and file system for ASCII.
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

}  // namespace os
