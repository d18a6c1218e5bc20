// File version resources (the VS_VERSIONINFO block of GetFileVersionInfoW), read the way VerQueryValueW
// reads them. Bounds-checked: a truncated or malformed block gives nothing for what it cannot hold.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace diag {

struct VersionValue {
    std::span<const std::uint8_t> bytes;  // the value as stored (cut at the end of its block)
    std::uint16_t length = 0;             // wValueLength: characters for text, bytes otherwise
    bool text = false;                    // wType 1
};

// The value at a path such as "\\StringFileInfo\\040904b0\\FileDescription" ("\\" is the root's own
// value); keys are compared ignoring ASCII case.
std::optional<VersionValue> version_value(std::span<const std::uint8_t> block, std::string_view path);
// The first entry of \VarFileInfo\Translation as its hexadecimal table name ("040904b0"), when the value
// has more than 3 bytes.
std::optional<std::string> version_translation(std::span<const std::uint8_t> block);
// A text of a string table, up to its NUL; nothing unless its length is above 1.
std::optional<std::u16string> version_string(std::span<const std::uint8_t> block, std::string_view table,
                                             std::string_view key);

}  // namespace diag
