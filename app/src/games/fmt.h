// The games whose own settings files Korvelin can lower: one row per game with the file's format, the
// texts of its card and two levels of (key, value) changes, and the patcher that rewrites a settings
// file's text for a level. Everything here is pure: text in, text out, no files.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace games::fmt {

// The six text formats the rows use.
enum class FmtKind {
    UnrealIni,    // ini with [ScalabilityGroups] for sg. options and a user-settings section for the rest
    ValveText,    // "key"  "value" lines
    SectionIni,   // key=value lines under [section] headers
    SpacedLines,  // key value lines
    Json,         // one object, one member per line
    Blk,          // nested name{ ... } blocks with name:type=value lines
};

// One change: the option's name and the exact text written as its value.
struct Pair {
    std::string_view key, value;
};

struct Level {
    std::string_view name, what;
    std::span<const Pair> pairs;
};

struct GameFmt {
    FmtKind format;
    std::string_view id;
    std::string_view what, keep, note;  // note: "" when there is none
    std::array<Level, 2> levels;
    // UnrealIni: the header of the game's user-settings section, used when one has to be created ("" for none)
    std::string_view section;
    // SectionIni: a line is editable only under a header beginning with one of these
    std::span<const std::string_view> prefixes;
};

// The 16 rows in their fixed order (the order of the Boost page's game cards).
std::span<const GameFmt> all();
// The row whose id equals the text byte for byte, or nothing.
const GameFmt* find(std::string_view id);

// Whether a key names something Korvelin never writes (sensitivity, binds, resolution, accounts, ...):
// it contains one of the protected words once ASCII capitals are folded.
bool is_protected(std::string_view key);

// What the patcher writes for a level: level 1's pairs for 0 or 1; for any other level, level 1's pairs
// with level 2's merged in (a key already listed takes the new value in place, others are appended).
// Protected keys are dropped.
std::vector<Pair> effective(const GameFmt& row, std::uint8_t level);

// The text rewritten for that game and level; an id without a row gives the text unchanged. Every line
// the format does not change is copied exactly, with its own line ending.
std::string patch(std::string_view id, std::uint8_t level, std::string_view text);
std::string patch(const GameFmt& row, std::uint8_t level, std::string_view text);

// The format readers, one per kind, over any bytes (valid UTF-8 or not) and any pairs; they never fail
// and read nothing outside `text`. These are also the entry points for fuzzing.
std::string patch_unreal(std::string_view text, std::span<const Pair> pairs, std::string_view section);
std::string patch_valve(std::string_view text, std::span<const Pair> pairs);
std::string patch_section_ini(std::string_view text, std::span<const Pair> pairs,
                              std::span<const std::string_view> prefixes);
std::string patch_spaced(std::string_view text, std::span<const Pair> pairs);
std::string patch_json(std::string_view text, std::span<const Pair> pairs);
std::string patch_blk(std::string_view text, std::span<const Pair> pairs);

// The value of `key` in a "key value" or "key=value" file: the first line that, with byte-order marks
// and white space trimmed, starts with the key followed by something that is not a letter, digit or "_",
// then optional white space and "=", then a value that is not empty. Surrounding quotes are removed.
// Sections play no part. Over any bytes.
std::optional<std::string> value_of(std::string_view text, std::string_view key);

// A decimal floating-point number and nothing else once white space is trimmed: optional sign, digits
// with an optional fraction, optional exponent. No hexadecimal, "inf" or "nan".
std::optional<double> decimal(std::string_view text);

}  // namespace games::fmt
