// The simulated PC's JSON (sim-machine.json): one field written or read, and SIM_JSON for a record.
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

// An empty optional is written as null, so that reading puts back "empty" even where the field's
// default holds a value.
template <class T>
void field(nlohmann::ordered_json& j, const char* key, const std::optional<T>& v) {
    j[key] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// Byte fields are hexadecimal text.
inline void field(nlohmann::ordered_json& j, const char* key, const std::vector<std::uint8_t>& v) { j[key] = os::hex(v); }

template <class T>
void take(const nlohmann::ordered_json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end()) it->get_to(out);
}

template <class T>
void take(const nlohmann::ordered_json& j, const char* key, std::optional<T>& out) {
    if (auto it = j.find(key); it != j.end()) out = it->is_null() ? std::nullopt : std::optional<T>(it->template get<T>());
}

// A byte field: a text that is not digit pairs throws.
inline void take(const nlohmann::ordered_json& j, const char* key, std::vector<std::uint8_t>& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    auto bytes = os::unhex(it->get<std::string>());
    if (!bytes) throw std::runtime_error(std::string("sim-machine.json: bad hex in ") + key);
    out.assign(bytes->begin(), bytes->end());
}

// The JSON of a record of the simulated PC, field by field under the fields' own names and in their
// order: SIM_JSON(Type, a, b, c) in the facility's .cpp, for every record (the Machine's members and
// the records inside them). An empty optional field is null; a field missing from a file keeps its
// default. The one serialisation of the simulated PC's state.
#define SIM_JSON_WRITE(f) ::sim::field(j, #f, v.f);
#define SIM_JSON_READ(f) ::sim::take(j, #f, v.f);
#define SIM_JSON(Type, ...)                                                       \
    void to_json(nlohmann::ordered_json& j, const Type& v) {                      \
        j = nlohmann::ordered_json::object();                                     \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(SIM_JSON_WRITE, __VA_ARGS__))    \
    }                                                                             \
    void from_json(const nlohmann::ordered_json& j, Type& v) {                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(SIM_JSON_READ, __VA_ARGS__))     \
    }

}  // namespace sim
