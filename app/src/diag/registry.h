// The checkup's registry reads, always in the 64-bit view, with their byte layouts decoded here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/registry.h"

namespace diag {

// A key that opened: the seam is path based, so the key is its root and path.
struct RegKey {
    os::reg::Root root;
    std::string path;
};

// Values larger than this are never read.
inline constexpr std::size_t reg_value_limit = 1024 * 1024;

// The key, when it exists and can be read; nothing otherwise.
std::optional<RegKey> reg_open(os::reg::Root root, std::string_view path);
// The value's type and bytes; nothing when missing, unreadable or above 1 MiB.
std::optional<os::reg::Value> reg_value(const RegKey& key, std::string_view name);

// Decoding, pure: a number from 4 bytes (32-bit) or 8 bytes (64-bit), little-endian; a text from the
// UTF-16 bytes (an odd last byte dropped) cleaned by wide_words, nothing when empty. Text values are
// never numbers and number values never texts.
std::optional<std::uint64_t> reg_number(const os::reg::Value& v);
std::optional<std::string> reg_text(const os::reg::Value& v);

std::optional<std::uint64_t> reg_number(const RegKey& key, std::string_view name);
std::optional<std::string> reg_text(const RegKey& key, std::string_view name);

}  // namespace diag
