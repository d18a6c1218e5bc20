/*
 * Reads registry values and decodes their raw bytes into numbers or text. The overloads taking a
 * key fetch the value through reg_value and hand it to the pure decoders, so a missing value and
 * an undecodable one both end as an empty optional.
 */
#include "app/src/diag/registry.h"

#include "app/src/text/text.h"
#include "platform/os/text.h"

namespace diag {

namespace {

bool is_text_type(std::uint32_t t) {
    return t == os::reg::type::sz || t == os::reg::type::expand_sz || t == os::reg::type::multi_sz;
}

bool is_number_type(std::uint32_t t) { return t == os::reg::type::dword || t == os::reg::type::qword; }

}  // namespace

std::optional<RegKey> reg_open(os::reg::Root root, std::string_view path) {
    if (!os::reg::key_exists(root, path)) return std::nullopt;
    return RegKey{root, std::string(path)};
}

std::optional<os::reg::Value> reg_value(const RegKey& key, std::string_view name) {
    auto v = os::reg::get(key.root, key.path, name);
    if (!v || v->data.size() > reg_value_limit) return std::nullopt;
    return std::move(*v);
}

std::optional<std::uint64_t> reg_number(const os::reg::Value& v) {
    // Only text types are refused here. Other types, such as binary, are judged by their length
    // alone.
    if (is_text_type(v.type)) return std::nullopt;
    auto& d = v.data;
    if (d.size() != 4 && d.size() != 8) return std::nullopt;
    std::uint64_t n = 0;
    // Walks from the last byte to the first, so the highest byte is shifted in first: 01 02 00 00
    // becomes 0x0201, which is 513.
    for (std::size_t i = d.size(); i-- > 0;) n = (n << 8) | d[i];
    return n;
}

std::optional<std::string> reg_text(const os::reg::Value& v) {
    if (is_number_type(v.type)) return std::nullopt;
    auto units = os::from_le_bytes(v.data.data(), v.data.size());
    auto t = text::wide_words(units);
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::uint64_t> reg_number(const RegKey& key, std::string_view name) {
    auto v = reg_value(key, name);
    return v ? reg_number(*v) : std::nullopt;
}

std::optional<std::string> reg_text(const RegKey& key, std::string_view name) {
    auto v = reg_value(key, name);
    return v ? reg_text(*v) : std::nullopt;
}

}  // namespace diag
