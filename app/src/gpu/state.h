// What a driver profile held for one setting before the program changed it, and its JSON form, which
// the journal gpu.json and the elevated worker's request write the same way: "Unset", {"Predef": n} or
// {"User": n}.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace gpu {

using json = nlohmann::ordered_json;

struct State {
    enum Kind : std::uint8_t {
        unset,   // the profile held no value of its own (inherited, absent, not a number, no profile)
        predef,  // it held NVIDIA's predefined value
        user,    // it held a value someone set
    } kind = unset;
    std::uint32_t value = 0;  // for predef and user

    static State Unset() { return {}; }
    static State Predef(std::uint32_t v) { return {predef, v}; }
    static State User(std::uint32_t v) { return {user, v}; }
    bool operator==(const State&) const = default;
};

// (setting id, value) and (setting id, state) lists, in order.
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using StatePairs = std::vector<std::pair<std::uint32_t, State>>;

json state_json(const State& s);
// Nothing for anything but the three forms (numbers must be whole, 0 to 2^32 - 1).
std::optional<State> state_from(const json& j);

// [[id, value], ...] and [[id, state], ...]; nothing when any element has another shape.
json pairs_json(const Pairs& p);
json state_pairs_json(const StatePairs& p);
std::optional<Pairs> pairs_from(const json& j);
std::optional<StatePairs> state_pairs_from(const json& j);

}  // namespace gpu
