// Strict JSON reading for the boost and benchmark files: the whole text must be one value with only whitespace after
// it, valid UTF-8 without a byte-order mark, nested at most 64 deep, and no object may repeat a key,
// except the object under the top-level member `dup_ok` (when given), where the later entry wins.
#pragma once
#include <nlohmann/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boost {

std::optional<nlohmann::ordered_json> parse_strict(std::string_view text, std::string_view dup_ok = {});

// Typed reads of one JSON value; nothing when the value has another type or is out of range.
std::optional<std::uint64_t> json_unsigned(const nlohmann::ordered_json& j, std::uint64_t max);

// Readers of one member of an object, for records whose keys may come in any order, be missing or be
// unknown: a missing key leaves `out` as it was (the default), a present one of the wrong type (or out
// of range) gives false and the whole file is refused.
bool read_bool(const nlohmann::ordered_json& o, const char* key, bool& out);
bool read_text(const nlohmann::ordered_json& o, const char* key, std::string& out);
bool read_opt_text(const nlohmann::ordered_json& o, const char* key, std::optional<std::string>& out);  // null: none
bool read_texts(const nlohmann::ordered_json& o, const char* key, std::vector<std::string>& out);
// a finite number (an integer counts)
bool read_float(const nlohmann::ordered_json& o, const char* key, double& out);

// an unsigned integer of at most `max`
template <class T>
bool read_unsigned(const nlohmann::ordered_json& o, const char* key, T& out, std::uint64_t max) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    auto n = json_unsigned(*it, max);
    if (!n) return false;
    out = T(*n);
    return true;
}

// an unsigned integer of at most `max`, or null (none)
template <class T>
bool read_opt_unsigned(const nlohmann::ordered_json& o, const char* key, std::optional<T>& out, std::uint64_t max) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    auto n = json_unsigned(*it, max);
    if (!n) return false;
    out = T(*n);
    return true;
}

}  // namespace boost
