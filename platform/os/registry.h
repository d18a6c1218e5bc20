// The registry, always in the 64-bit view. Values travel as their Windows type and raw bytes
// (texts are UTF-16LE with their terminating NUL as Windows stores them); helpers decode the common types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os::reg {

enum class Root { hklm, hkcu };

// Windows value types (the REG_* numbers).
namespace type {
inline constexpr std::uint32_t none = 0, sz = 1, expand_sz = 2, binary = 3, dword = 4, multi_sz = 7, qword = 11;
}

struct Value {
    std::uint32_t type = type::none;
    std::vector<std::uint8_t> data;
    bool operator==(const Value&) const = default;
};

// Missing key or value: Error with code FILE_NOT_FOUND (2). Refused access: ACCESS_DENIED (5).
[[nodiscard]] Result<Value> get(Root root, std::string_view path, std::string_view name);
// Creates the key (and its parents) when missing.
[[nodiscard]] Result<void> set(Root root, std::string_view path, std::string_view name, const Value& v);
// A missing value or key is FILE_NOT_FOUND.
[[nodiscard]] Result<void> remove_value(Root root, std::string_view path, std::string_view name);
[[nodiscard]] Result<void> create_key(Root root, std::string_view path);
// Deletes the key with everything below it.
[[nodiscard]] Result<void> remove_key(Root root, std::string_view path);
[[nodiscard]] bool key_exists(Root root, std::string_view path);
// Names of the direct subkeys, and of the values, in the registry's own order.
[[nodiscard]] Result<std::vector<std::string>> subkeys(Root root, std::string_view path);
[[nodiscard]] Result<std::vector<std::string>> value_names(Root root, std::string_view path);

// Typed helpers over get/set.
[[nodiscard]] Value dword(std::uint32_t v);
[[nodiscard]] Value qword(std::uint64_t v);
[[nodiscard]] Value sz(std::string_view utf8, std::uint32_t kind = type::sz);
[[nodiscard]] Value binary(std::vector<std::uint8_t> bytes);
[[nodiscard]] Value multi_sz(const std::vector<std::string>& items);

// Decoding: nothing when the value has another type or a malformed size.
[[nodiscard]] std::optional<std::uint32_t> as_dword(const Value& v);
[[nodiscard]] std::optional<std::uint64_t> as_qword(const Value& v);  // qword, or dword widened
[[nodiscard]] std::optional<std::string> as_text(const Value& v);     // sz or expand_sz, up to the first NUL
[[nodiscard]] std::optional<std::vector<std::string>> as_multi(const Value& v);

// Shortcuts: the value decoded, or nothing when missing, unreadable or of another type.
[[nodiscard]] std::optional<std::uint32_t> get_dword(Root root, std::string_view path, std::string_view name);
[[nodiscard]] std::optional<std::string> get_text(Root root, std::string_view path, std::string_view name);

}  // namespace os::reg
