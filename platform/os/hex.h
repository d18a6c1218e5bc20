// The program's one hexadecimal codec (libsodium's): the elevated workers' arguments, checksums,
// keys, and byte fields of the simulated PC's state file.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace os {

// Two lower-case digits per byte.
[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string hex(std::string_view bytes);

// The bytes of a text of digit pairs (either case); nothing for an odd length or any other character.
[[nodiscard]] std::optional<std::string> unhex(std::string_view text);

}  // namespace os
