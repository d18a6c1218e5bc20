// The fixed catalogue of 15 boosts with their texts, flags and levels, and the small lookups over it:
// default levels, the NVIDIA driver settings of each level, the NVIDIA card test and the classes of
// startup apps. Nothing here touches the system.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boost {

struct Boost {
    std::string_view id;
    std::string_view name;
    std::string_view what, why, cost;
    bool advanced = false;  // shown under "advanced", else under "windows"
    bool admin = false;     // machine-wide: written by the elevated worker
    bool restart = false;   // takes effect after Windows restarts
    bool korv = false;      // may be picked for Korv Mode
    bool big = false;       // marked as a bigger change
};

struct Level {
    std::string_view name;
    std::string_view what;
};

// The 15 rows in catalogue order.
std::span<const Boost> catalogue();
// The row whose id equals the text exactly, or nothing.
const Boost* find(std::string_view id);
// The levels of an id (empty for boosts without levels and unknown ids), numbered from 1.
std::span<const Level> levels(std::string_view id);
// power 1, nvidia 2, shader 3, startup 1, background 1, every other id 0.
std::uint8_t default_level(std::string_view id);

// The (setting id, value) pairs of the boost "nvidia" at a level (0 counts as 1, above 3 as 3).
std::vector<std::pair<std::uint32_t, std::uint32_t>> nvidia_settings(std::uint8_t level);
// Every driver setting id a boost may write: those of level 3, then the shader cache size.
std::span<const std::uint32_t> nvidia_ids();
inline constexpr std::uint32_t shader_cache_id = 0x00AC8497;
// The shader cache size (megabytes) the boost "shader" sets at a level (0 counts as 1, above 3 as 3):
// 16 GB, 100 GB, unlimited.
std::uint32_t shader_cache_mb(std::uint8_t level);

// Whether a graphics card name is an NVIDIA card.
bool is_nvidia(std::string_view card);
// The class of a startup app: 1 heavy apps, 2 chat and music, 3 everything else; nothing for an app
// that is never switched off (drivers, security software, mouse and keyboard apps...).
std::optional<std::uint8_t> startup_class(std::string_view app);

// Unicode lower-casing as far as it matters for matching ASCII words: ASCII capitals, and the two
// characters whose lower case contains an ASCII letter (U+0130 -> "i" U+0307, U+212A KELVIN -> "k").
// Every other character maps to itself or to a non-ASCII character, which no ASCII word can match.
std::string lower_for_match(std::string_view utf8);

}  // namespace boost
