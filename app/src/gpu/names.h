// The NVIDIA driver settings the program knows by name, their values as words, and the comparison of a
// profile's values with the three levels of the NVIDIA boost: the driver's current global profile
// (gpu_compare) or a profile read from an exported file (nip.h).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/gpu/driver.h"

namespace gpu {

// "0x" and eight upper-case hexadecimal digits: how setting ids and unnamed values are shown.
std::string hex8(std::uint32_t v);

// The setting's display name; empty for a setting the program does not know.
std::string_view setting_name(std::uint32_t id);
// The value as its word ("Prefer maximum performance", "141 FPS", "4 GB"), else hex8 of it.
std::string value_label(std::uint32_t id, std::uint32_t value);

// What a compared profile holds for one setting.
struct Reading {
    enum Kind : std::uint8_t {
        inherited = 0,  // the value comes from elsewhere (global, base profile, the driver's default)
        held = 1,       // the profile holds it itself
        none = 2,       // no value
    } kind = none;
    std::uint32_t value = 0;
};
using Reader = std::function<Reading(std::uint32_t id)>;

struct CompareRow {
    std::string id;    // hex8 of the setting id
    std::string name;  // setting_name
    std::string now;   // the profile's value as a word, "... (driver default)" or "Not set"
    std::array<std::string, 3> levels;  // per boost level: the word of its value, or "Left alone"
    std::array<bool, 3> differs{};      // the level sets the setting and the profile does not hold that value
    bool operator==(const CompareRow&) const = default;
};

struct OtherSetting {
    std::string id, name, value;
    bool operator==(const OtherSetting&) const = default;
};

struct Compare {
    bool ok = false;
    std::string note;
    std::string source;
    std::vector<CompareRow> rows;
    std::vector<OtherSetting> others;  // only from an imported file
};

// One row per setting the NVIDIA and shader-cache boosts change, in the boosts' order.
std::vector<CompareRow> compare_rows(const Reader& read);

// The reader over the driver's global profile in an open session.
Reading global_setting(const Session& s, Profile global, std::uint32_t id);

// gpu_compare: the driver's current global profile beside the boost levels; failures as a note.
Compare compare();

nlohmann::ordered_json to_json(const Compare& c);

inline constexpr std::string_view text_compare_no_card =
    "This compares NVIDIA driver settings, and no NVIDIA card was found. You can still import a Profile "
    "Inspector file.";
inline constexpr std::string_view text_compare_no_driver = "NVIDIA's driver did not answer.";

}  // namespace gpu
