// Reading an export of NVIDIA Profile Inspector (a ".nip" file, XML text) and comparing its base profile
// (or its first) with the NVIDIA boost's levels, as gpu_compare does for the driver. The reader is a
// bounded plain-text search, no XML parser: it expands no entities, follows nothing outside the text,
// looks at most at 4001 elements per search and answers at most 300 other settings, and every number
// is read strictly (no wrapping). Nothing is applied anywhere.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/gpu/names.h"

namespace gpu {

struct NipSetting {
    std::string value;  // as written, entities decoded and trimmed; empty when the file gives none
    std::string type;   // "Dword" when the file gives none
    std::uint32_t id = 0;
    std::string name;   // empty when the file gives none
    bool operator==(const NipSetting&) const = default;
};

struct NipProfile {
    std::string name;
    std::vector<NipSetting> settings;  // in file order
    bool operator==(const NipProfile&) const = default;
};

inline constexpr std::size_t nip_max_bytes = 2'097'152;
inline constexpr std::size_t nip_max_elements = 4001;
inline constexpr std::size_t nip_max_others = 300;

// The whole import over the file's text: the comparison, or the sentence why the file cannot be read.
std::expected<Compare, std::string> import_nip(std::string_view text);

std::vector<NipProfile> parse_nip(std::string_view text);
// The inner texts of <tag>...</tag>, in order, at most nip_max_elements.
std::vector<std::string_view> xml_elements(std::string_view text, std::string_view tag);
// The inner text of the first <tag>...</tag>, or nothing.
std::optional<std::string_view> xml_child(std::string_view text, std::string_view tag);
// Trimmed, then &lt; &gt; &quot; &apos; and last &amp; decoded.
std::optional<std::string> xml_unescape(std::optional<std::string_view> text);
// One <ProfileSetting>'s inner text; nothing when its id cannot be read.
std::optional<NipSetting> nip_setting(std::string_view inner);
// A setting id: "0x" and hexadecimal digits, or decimal digits, one "+" allowed before the digits,
// within 32 bits.
std::optional<std::uint32_t> parse_id(std::string_view text);
// A value: as parse_id (after trimming), or a negative decimal from -2^31 as its two's complement.
std::optional<std::uint32_t> parse_number(std::string_view text);

// The compared profile's value of a setting: the first of its settings with that id and the type
// "Dword" (any letter case); a value that does not read counts as none.
Reading nip_reader(const NipProfile& p, std::uint32_t id);
// The profile's settings that the boosts do not change, with names and value words, at most 300.
std::vector<OtherSetting> nip_others(const NipProfile& p);

inline constexpr std::string_view text_nip_too_big = "That file is too big. A profile export is usually well under 1 MB.";
inline constexpr std::string_view text_nip_not_export =
    "That file does not look like an NVIDIA Profile Inspector export (.nip).";

}  // namespace gpu
