/*
 * Parses JSON text with a callback that watches nesting and repeated keys, and reads single
 * members by type. The callback keeps one stack entry per open object and records a breach in a
 * flag that is tested once the parse has ended. The scalar readers check the type before they
 * write, so a refused value leaves `out` unchanged.
 */
#include "app/src/boost/strict_json.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/config/store.h"

namespace boost {

using json = nlohmann::ordered_json;

std::optional<json> parse_strict(std::string_view text, std::string_view dup_ok) {
    if (!store::json_bytes_ok(text)) return std::nullopt;
    constexpr int max_depth = 64;
    bool bad = false;
    bool root_object = false;
    std::vector<std::set<std::string>> keys;  // the keys seen in each open object
    std::vector<bool> dup_allowed;            // per open object
    std::string root_key;                     // the last key of the top-level object
    auto cb = [&](int depth, json::parse_event_t ev, json& parsed) {
        switch (ev) {
            case json::parse_event_t::object_start:
                // depth counts the containers already open: the 64th nested one arrives with 63
                // and passes, the 65th with 64 and is refused.
                if (depth >= max_depth) bad = true;
                if (depth == 0) root_object = true;
                keys.emplace_back();
                // At depth 1 under a root object, this object is the direct value of root_key.
                // With dup_ok "x", {"x":{"a":1,"a":2}} passes, but repeating x itself or a key
                // deeper inside it is refused.
                dup_allowed.push_back(depth == 1 && root_object && !dup_ok.empty() && root_key == dup_ok);
                break;
            case json::parse_event_t::array_start:
                if (depth >= max_depth) bad = true;
                break;
            case json::parse_event_t::key: {
                if (keys.empty()) break;
                auto k = parsed.get<std::string>();
                if (depth == 1) root_key = k;
                if (!keys.back().insert(k).second && !dup_allowed.back()) bad = true;
                break;
            }
            case json::parse_event_t::object_end:
                if (!keys.empty()) {
                    keys.pop_back();
                    dup_allowed.pop_back();
                }
                break;
            default: break;
        }
        // False only discards the value while the parse goes on, so the flag must be tested again
        // afterwards.
        return !bad;
    };
    try {
        auto j = json::parse(text.begin(), text.end(), cb, true, false);
        if (bad) return std::nullopt;
        return j;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// The parser stores 5 as unsigned, -1 as signed and 5.0 as floating point, so the last two give
// nothing.
std::optional<std::uint64_t> json_unsigned(const json& j, std::uint64_t max) {
    if (!j.is_number_unsigned()) return std::nullopt;
    auto n = j.get<std::uint64_t>();
    if (n > max) return std::nullopt;
    return n;
}

bool read_bool(const json& o, const char* key, bool& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool read_text(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool read_opt_text(const json& o, const char* key, std::optional<std::string>& out) {
    auto it = o.find(key);
    // null acts like a missing key: a value already in `out` stays.
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool read_texts(const json& o, const char* key, std::vector<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return false;
    for (auto& x : *it) {
        if (!x.is_string()) return false;
        // Appends, so entries already in `out` stay in front of the new ones.
        out.push_back(x.get<std::string>());
    }
    return true;
}

bool read_float(const json& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number()) return false;
    double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace boost
