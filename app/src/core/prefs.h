// app.json: the two settings the page keeps (sound on or off, and the user's "My PC" entries).
#pragma once
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Prefs {
    bool mute = false;                           // the program's sounds are off
    nlohmann::ordered_json pc = nullptr;         // the page's "My PC" entries, as the page sent them
};

// The largest `pc` save_pc stores, measured as compact JSON.
inline constexpr std::size_t PC_MAX_BYTES = 8000;

// The lenient reader: an object with `mute` and `pc` in any order (unknown keys ignored, missing keys
// at their defaults) or an array of up to the two values in that order. Nothing for anything else,
// a repeated key or a `mute` that is not true or false.
std::optional<Prefs> parse_prefs(std::string_view text);
// Pretty JSON, `mute` then `pc`, no line break at the end.
std::string prefs_text(const Prefs& p);

// app.json from the data folder; the defaults when it is missing or unreadable. Never fails.
Prefs load_prefs();
// Replaces app.json atomically (the data folder created first); the error is the system's text.
[[nodiscard]] std::expected<void, std::string> save_prefs(const Prefs& p);

}  // namespace core
