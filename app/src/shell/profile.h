// Boost profiles: a small JSON text of what Korvelin has turned on (the boosts with their levels, Korv
// Mode's picks and automatic settings, the lowered games with their levels), saved on one PC and
// applied on another. Users paste these texts in, so the reader trusts nothing: unknown keys, repeated
// keys, wrong types and ids or levels this Korvelin does not have are refused with one sentence, before
// anything is changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct PBoost {
    std::string id;
    std::uint8_t level = 0;
    std::vector<std::string> pick;  // startup only: the startup apps to switch off
    bool operator==(const PBoost&) const = default;
};

struct PKorv {
    std::vector<std::string> pick;  // "narvo" and boost ids
    bool auto_ = false;             // "auto" in the text
    std::string hotkey;             // a hotkey id, or "" for none
    bool operator==(const PKorv&) const = default;
};

struct PGame {
    std::string id;
    std::uint8_t level = 0;
    bool operator==(const PGame&) const = default;
};

struct Profile {
    std::string app = "korvelin";
    std::uint32_t v = 1;
    std::vector<PBoost> boosts;
    PKorv korv;
    std::vector<PGame> games;
    bool operator==(const Profile&) const = default;
};

inline constexpr std::size_t max_profile_bytes = 32768;
inline constexpr std::string_view PROFILE_FILE = "korvelin-profile.json";

inline constexpr std::string_view text_too_big = "That profile is too big.";
inline constexpr std::string_view text_not_profile = "That is not a Korvelin profile. Copy the whole text, from { to }.";
inline constexpr std::string_view text_no_documents = "Windows did not say where your Documents folder is.";

// The checked profile, or the first problem as a sentence for the user. Pure: it reads only the text and
// the program's built-in tables (boosts, games, hotkeys), so it is also the entry point for fuzzing.
std::expected<Profile, std::string> parse_profile(std::string_view text);

// Pretty JSON: two-space indent, keys in the record's order, empty lists as [], no final line break.
std::string profile_text(const Profile& p);

// What is on now: the journal's boosts (ascending by id, levels within range, never any app names), Korv
// Mode's picks and automatic settings, and the lowered games with their levels. Never fails.
Profile current_profile();
std::string export_profile();

// <Documents>\Korvelin\korvelin-profile.json, or text_no_documents.
std::expected<std::filesystem::path, std::string> profile_path();

// The saved file's text, or a sentence (no file yet, too big, not text).
std::expected<std::string, std::string> read_profile();
// Writes export_profile() to the file through the atomic save (a file there that is no readable
// profile is kept aside first); the file's path as display text, or a sentence.
std::expected<std::string, std::string> save_profile();

}  // namespace shell
