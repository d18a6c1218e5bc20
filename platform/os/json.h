// The one way the program reads JSON it did not write a moment ago: state files, requests from the
// page, the elevated workers' arguments, answers from the network. Every reader goes through read(),
// so the rules below hold everywhere:
//   - the text is one JSON value and nothing after it but space, tab, line feed and carriage return;
//   - valid UTF-8, without a byte-order mark;
//   - at most `max_depth` containers nested (the top value is at depth 0);
//   - no object repeats a key, except where the reader's `may_repeat` allows it (the later value wins).
// The typed member readers below serve records whose keys may come in any order, be missing or be
// unknown; readers with rules of their own for a value's type keep them.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os::json {

using value = nlohmann::ordered_json;

// Where an object sits: the member names that lead to it from the top value, "[]" for an element of
// an array. The top object's keys are at an empty place.
using Where = std::span<const std::string>;

struct Policy {
    int max_depth = 64;
    // Whether `key` may appear again in the object at `where`; none: no key may repeat anywhere.
    std::function<bool(Where where, std::string_view key)> may_repeat;
    // When set, a container nested too deep is dropped as it is read and this is set, in place of
    // refusing the text. The value then has holes: only what sits above the limit may be used (the
    // invoke channel reads the message's id and name and answers the call with its own error).
    bool* dropped = nullptr;
};

// Keys may repeat anywhere (answers of other programs' servers, whose maps we only look into).
[[nodiscard]] inline bool any_repeat(Where, std::string_view) { return true; }
// The keys of the top object are unique; deeper objects may repeat a key.
[[nodiscard]] inline bool nested_repeat(Where where, std::string_view) { return !where.empty(); }

// The value, or why the text was refused ("a repeated key \"x\"", "text after the value", ...).
[[nodiscard]] std::expected<value, std::string> read(std::string_view text, const Policy& policy = {});

// An unsigned integer of at most `max`; nothing for another type, a negative number or a larger one.
[[nodiscard]] std::optional<std::uint64_t> unsigned_at_most(const value& v, std::uint64_t max);

// One member of an object: a missing key leaves `out` as it was (the default); a present one of the
// wrong type (or out of range) gives false, and the reader refuses the whole text.
[[nodiscard]] bool read_bool(const value& o, const char* key, bool& out);
[[nodiscard]] bool read_text(const value& o, const char* key, std::string& out);
[[nodiscard]] bool read_opt_text(const value& o, const char* key, std::optional<std::string>& out);  // null: none
[[nodiscard]] bool read_texts(const value& o, const char* key, std::vector<std::string>& out);
// a finite number (an integer counts)
[[nodiscard]] bool read_float(const value& o, const char* key, double& out);

// an unsigned integer of at most `max`
template <class T>
[[nodiscard]] bool read_unsigned(const value& o, const char* key, T& out, std::uint64_t max) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    auto n = unsigned_at_most(*it, max);
    if (!n) return false;
    out = T(*n);
    return true;
}

// an unsigned integer of at most `max`, or null (none)
template <class T>
[[nodiscard]] bool read_opt_unsigned(const value& o, const char* key, std::optional<T>& out, std::uint64_t max) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    auto n = unsigned_at_most(*it, max);
    if (!n) return false;
    out = T(*n);
    return true;
}

}  // namespace os::json
