// Small helpers for the simulated PC's JSON: write a field, read one when present.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/hex.h"

namespace sim {

template <class T>
void field(nlohmann::ordered_json& j, const char* key, const T& v) {
    j[key] = v;
}

template <class T>
void field(nlohmann::ordered_json& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

template <class T>
void take(const nlohmann::ordered_json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end()) it->get_to(out);
}

template <class T>
void take(const nlohmann::ordered_json& j, const char* key, std::optional<T>& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) out = it->template get<T>();
}

// The bytes of a hexadecimal byte field; a text that is not digit pairs throws, naming `where` the text
// came from ("sim-machine.json", "the firmware table").
inline std::vector<std::uint8_t> unhex_bytes(std::string_view text, std::string_view where) {
    auto bytes = os::unhex(text);
    if (!bytes) throw std::runtime_error("bad hex in " + std::string(where));
    return {bytes->begin(), bytes->end()};
}

// JSON for a plain struct of the simulated PC, in ordered_json, fields missing from a file keeping their
// defaults: SIM_JSON(Type, a, b, c) in the facility's .cpp.
#define SIM_JSON(Type, ...)                                                                          \
    inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                      \
    }                                                                                                \
    inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {    \
        const Type nlohmann_json_default_obj{};                                                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))       \
    }

}  // namespace sim
