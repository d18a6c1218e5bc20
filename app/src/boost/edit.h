// One reversible value (`Edit`): a registry value under HKCU or HKLM, or one setting of the NVIDIA
// driver's base profile, with the value it holds or is to hold. The primitives that read and write such
// a place, and its JSON form (the same in the journal and in the elevated worker's request).
#pragma once
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace boost {

using json = nlohmann::ordered_json;

// The path that stands for the NVIDIA driver's base profile (compared exactly).
inline constexpr std::string_view driver_path = "NVIDIA driver profile";

// A value: D (32-bit number), S (text) or B (bytes), in this order.
struct Val {
    std::variant<std::uint32_t, std::string, std::vector<std::uint8_t>> v;

    static Val D(std::uint32_t n) { return Val{n}; }
    static Val S(std::string s) { return Val{std::move(s)}; }
    static Val B(std::vector<std::uint8_t> b) { return Val{std::move(b)}; }
    bool is_d() const { return v.index() == 0; }
    bool is_s() const { return v.index() == 1; }
    bool is_b() const { return v.index() == 2; }
    std::uint32_t d() const { return std::get<0>(v); }
    const std::string& s() const { return std::get<1>(v); }
    const std::vector<std::uint8_t>& b() const { return std::get<2>(v); }
    bool operator==(const Val&) const = default;
};

struct Edit {
    bool lm = false;          // true: HKEY_LOCAL_MACHINE; false: HKEY_CURRENT_USER
    std::string path;         // key path below the hive, or driver_path
    std::string name;         // value name ("" the default value); for the driver "0x" + 8 hex digits
    std::optional<Val> val;   // nothing: the value does not exist (reading) or is to be removed (writing)
    bool operator==(const Edit&) const = default;
};

// The two constructors every plan uses.
Edit hkcu(std::string path, std::string name, std::optional<Val> val);
Edit hklm(std::string path, std::string name, std::optional<Val> val);

bool is_driver(const Edit& e);

// Same value addressed: same hive, both the driver (exact path) or both the registry (path ignoring ASCII
// case), and the name ignoring ASCII case. Values are not compared.
bool same_place(const Edit& a, const Edit& b);

// The setting id a driver name stands for ("0x1057eb71", "1057EB71"; every leading "0x" is dropped),
// and whether it is one a boost may touch.
struct NvidiaId {
    bool known = false;
    std::uint32_t id = 0;
};
NvidiaId nvidia_id(std::string_view name);
// The driver name of an id: "0x" and 8 lower-case hex digits.
std::string nvidia_name(std::uint32_t id);

// What a place holds, told apart exactly: absent (the value, its key or the driver setting does not
// exist), a value that can be written back byte for byte, or a value that cannot be read exactly
// (refused access, another type, a size the model does not hold, an expandable text, no driver...).
struct Reading {
    enum Kind { absent, value, unreadable } kind = absent;
    std::optional<Val> val;  // the value when kind is value
    std::string why;         // for unreadable: what stands in the way, as a sentence ending in "."
};
Reading read_place(const Edit& e);

// The place's value for display and facts; every problem (unreadable included) reads as nothing. An
// expandable text reads as its S.
std::optional<Val> read_val(const Edit& e);

// Makes the place hold the edit's value (nothing: remove it). The error is a sentence for the user.
[[nodiscard]] std::expected<void, std::string> write_val(const Edit& e);

// The edits with each value replaced by what its place holds now, for journaling and roll-back. A
// place that cannot be read exactly is refused with a sentence naming it, because putting back
// "nothing" there would delete what the user had.
[[nodiscard]] std::expected<std::vector<Edit>, std::string> originals(const std::vector<Edit>& edits);

// Writes the edits in order and checks each place afterwards. On the first failure the edits written
// before it are put back (last first) and the failure's sentence is answered. Nothing is written when an
// original cannot be read exactly.
[[nodiscard]] std::expected<void, std::string> write_all(const std::vector<Edit>& edits);

// The driver's answer when a driver place cannot be written.
inline constexpr std::string_view driver_failed = "NVIDIA's driver would not take the change. Is the NVIDIA driver installed?";

// JSON: {"lm", "path", "name", "val"} with val null or {"D": n} / {"S": text} / {"B": [bytes]}.
json val_json(const std::optional<Val>& v);
json edit_json(const Edit& e);
// Strict readers: nothing for any shape the form does not allow (see the cpp for the rules).
std::optional<std::optional<Val>> val_from(const json& j);
std::optional<Edit> edit_from(const json& j);
std::optional<std::vector<Edit>> edits_from(const json& j);

}  // namespace boost
