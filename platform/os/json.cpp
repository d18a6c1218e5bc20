/*
 * Parses JSON text under the limits of a Policy, then picks typed members out of the parsed value.
 * The limits are checked in a callback during the parse, because the finished value no longer
 * shows that a key was repeated. The callback and the code after the parse share one string
 * holding the first refusal. The member readers return false on a wrong type and leave refusing to
 * their caller.
 */
#include "platform/os/json.h"

#include <cmath>
#include <set>
#include <vector>

namespace os::json {

namespace {

// One entry per container being read, outermost first; key and keys stay empty for an array.
struct Open {
    bool object = false;
    std::string key;  // the last key read in this object
    std::set<std::string, std::less<>> keys;
};

}  // namespace

std::expected<value, std::string> read(std::string_view text, const Policy& policy) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("a byte-order mark"));
    std::string refused;
    std::vector<Open> open;
    // Holds one name fewer than `open` has entries: at key b of {"a":[{"b":1}]} it is "a", "[]".
    std::vector<std::string> where;  // the names of the open containers below the top one
    // The first reason wins; later ones are mostly consequences of it.
    auto refuse = [&](std::string why) {
        if (refused.empty()) refused = std::move(why);
        return false;
    };
    auto enter = [&](bool object) {
        if (!open.empty()) where.push_back(open.back().object ? open.back().key : "[]");
        open.push_back({object, {}, {}});
    };
    auto leave = [&] {
        open.pop_back();
        if (!where.empty()) where.pop_back();
    };
    value::parser_callback_t cb = [&](int depth, value::parse_event_t ev, value& parsed) {
        switch (ev) {
            case value::parse_event_t::object_start:
            case value::parse_event_t::array_start: {
                bool object = ev == value::parse_event_t::object_start;
                // `depth` counts the containers around this one, so with a limit of 64 depths 0 to
                // 63 pass.
                if (depth >= policy.max_depth) {
                    if (!policy.dropped) return refuse("nested more than " + std::to_string(policy.max_depth) + " deep");
                    *policy.dropped = true;
                    return false;  // the parser skips it without a stack of its own
                }
                enter(object);
                return refused.empty();
            }
            case value::parse_event_t::key: {
                // keys of a dropped container arrive too, deeper than the containers kept
                if (depth != int(open.size()) || !open.back().object) return true;
                auto k = parsed.get<std::string>();
                auto& o = open.back();
                // may_repeat is asked only about a key already seen in this same object; without
                // one, the repeat is refused.
                if (!o.keys.insert(k).second && !(policy.may_repeat && policy.may_repeat(where, k)))
                    return refuse("a repeated key " + parsed.dump(-1, ' ', false, value::error_handler_t::replace));
                o.key = std::move(k);
                return refused.empty();
            }
            case value::parse_event_t::object_end:
            case value::parse_event_t::array_end:
                // A dropped container sends no end event, so this leaves only containers that were
                // entered.
                if (!open.empty()) leave();
                return refused.empty();
            case value::parse_event_t::value: return refused.empty();
        }
        return refused.empty();
    };
    try {
        // A false from the callback discards a value but does not stop the parse, so `refused`
        // must be checked afterwards, even when the parse succeeds.
        auto j = value::parse(text.begin(), text.end(), cb, true, false);
        if (!refused.empty()) return std::unexpected(std::move(refused));
        return j;
    } catch (const value::parse_error& e) {
        if (!refused.empty()) return std::unexpected(std::move(refused));
        return std::unexpected("not valid JSON at byte " + std::to_string(e.byte));
    } catch (const value::exception&) {
        // Reached for instance by 1e999, which overflows a double and carries no byte position.
        return std::unexpected(std::string("not valid JSON"));
    }
}

// The parser stores -1 as signed and 5.0 as floating point, so both give nothing.
std::optional<std::uint64_t> unsigned_at_most(const value& v, std::uint64_t max) {
    if (!v.is_number_unsigned()) return std::nullopt;
    auto n = v.get<std::uint64_t>();
    if (n > max) return std::nullopt;
    return n;
}

// find() on a value that is not an object gives end(), which reads here as a missing key.
bool read_bool(const value& o, const char* key, bool& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool read_text(const value& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Null counts as missing: `out` keeps what it held and is not reset.
bool read_opt_text(const value& o, const char* key, std::optional<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Appends to `out` without clearing it; ["a",2] gives false with "a" already added.
bool read_texts(const value& o, const char* key, std::vector<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return false;
    for (auto& x : *it) {
        if (!x.is_string()) return false;
        out.push_back(x.get<std::string>());
    }
    return true;
}

bool read_float(const value& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number()) return false;
    double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace os::json
