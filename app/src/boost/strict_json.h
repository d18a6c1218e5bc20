// Strict JSON reading for the boost files: the whole text must be one value with only whitespace after
// it, valid UTF-8 without a byte-order mark, nested at most 64 deep, and no object may repeat a key,
// except the object under the top-level member `dup_ok` (when given), where the later entry wins.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace boost {

std::optional<nlohmann::ordered_json> parse_strict(std::string_view text, std::string_view dup_ok = {});

// Typed reads of one JSON value; nothing when the value has another type or is out of range.
std::optional<std::uint64_t> json_unsigned(const nlohmann::ordered_json& j, std::uint64_t max);

}  // namespace boost
