/*
 * Converts recorded setting states and the two list types to JSON and back. The readers for both
 * lists share list_from, which takes the reader of the second element as a parameter: u32 for
 * plain values, state_from for states. A single bad element rejects the whole list.
 */
#include "app/src/gpu/state.h"
#include "platform/os/json.h"


namespace gpu {

namespace {

std::optional<std::uint32_t> u32(const json& j) {
    auto n = os::json::unsigned_at_most(j, 0xFFFFFFFFull);
    if (!n) return std::nullopt;
    return std::uint32_t(*n);
}

// [a, b] with a a 32-bit number; b read by `second`.
template <class T, class F>
std::optional<std::vector<std::pair<std::uint32_t, T>>> list_from(const json& j, F&& second) {
    if (!j.is_array()) return std::nullopt;
    std::vector<std::pair<std::uint32_t, T>> out;
    // An empty array gives an empty list, which differs from nothing. Order and repeated ids are
    // kept as they come.
    for (auto& e : j) {
        if (!e.is_array() || e.size() != 2) return std::nullopt;
        auto id = u32(e[0]);
        std::optional<T> v = second(e[1]);
        if (!id || !v) return std::nullopt;
        out.emplace_back(*id, *v);
    }
    return out;
}

}  // namespace

json state_json(const State& s) {
    switch (s.kind) {
        case State::predef: return json{{"Predef", s.value}};
        case State::user: return json{{"User", s.value}};
        // The plain string carries no number, so a state of kind unset comes back from state_from
        // with value 0.
        default: return "Unset";
    }
}

std::optional<State> state_from(const json& j) {
    if (j.is_string()) {
        if (j.get_ref<const std::string&>() == "Unset") return State::Unset();
        return std::nullopt;
    }
    // Exactly one member is required, so an object with both "Predef" and "User" is refused.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const std::string& key = j.begin().key();
    auto n = u32(j.begin().value());
    if (!n) return std::nullopt;
    if (key == "Predef") return State::Predef(*n);
    if (key == "User") return State::User(*n);
    return std::nullopt;
}

json pairs_json(const Pairs& p) {
    json out = json::array();
    for (auto& [id, v] : p) out.push_back(json::array({id, v}));
    return out;
}

json state_pairs_json(const StatePairs& p) {
    json out = json::array();
    for (auto& [id, s] : p) out.push_back(json::array({json(id), state_json(s)}));
    return out;
}

std::optional<Pairs> pairs_from(const json& j) { return list_from<std::uint32_t>(j, u32); }

std::optional<StatePairs> state_pairs_from(const json& j) { return list_from<State>(j, state_from); }

}  // namespace gpu
