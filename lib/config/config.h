// The data folder, and the companion's settings record with its file narvo.json.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace config {

namespace fs = std::filesystem;

// The per-user data folder: KORVELIN_DATA unchanged when set (even to ""), else %LOCALAPPDATA%\Korvelin,
// else Korvelin in the system's temporary folder. Creates and checks nothing.
fs::path dir();

// How the companion looks. Field order is the order of the keys in narvo.json.
struct Config {
    std::string bg = "black";
    std::string clk = "off";
    std::string mid = "cat";
    std::uint32_t dim = 100;
    std::string rgb = "#ff7a1a";
    std::string spd = "classic";
    std::string size = "m";
    bool text = false;
    bool photo = false;
    bool ball = true;
    bool h24 = false;
    std::vector<std::string> cover;

    static Config defaults() { return Config{}; }
    bool operator==(const Config&) const = default;
};

// The keys of narvo.json, in field order.
inline constexpr std::array<std::string_view, 12> KEYS = {"bg",   "clk",  "mid",   "dim",  "rgb", "spd",
                                                          "size", "text", "photo", "ball", "h24", "cover"};

// What a field takes: a text, a flag, a whole number 0..4294967295 (`dim`), a list of texts (`cover`).
enum class Kind { text, flag, whole, texts };

// Why a JSON value cannot be a field: the value at fault (the field's own, or the item of the list that
// is no text), the kind wanted there, and whether it is a whole number out of range (otherwise it is a
// value of the wrong kind).
struct Fault {
    const nlohmann::ordered_json* value;
    Kind want;
    bool out_of_range = false;
};

// Stores `v` as field i (declaration order, i < 12) of c, the way narvo.json is read: the fault
// instead when `v` cannot be that field (c is then unchanged).
std::optional<Fault> take_field(Config& c, std::size_t i, const nlohmann::ordered_json& v);

// The record with its twelve keys in field order, as narvo.json holds it.
nlohmann::ordered_json as_json(const Config& c);

// The reader of narvo.json: an object with the twelve keys (unknown keys skipped, a repeated key or a
// value of the wrong type refused) or an array of up to twelve values in field order; nothing on error.
std::optional<Config> parse(std::string_view text);
// narvo.json from the data folder; the defaults when it is missing, unreadable or invalid.
Config load();
// The exact bytes save writes.
std::string to_text(const Config& c);
// Writes narvo.json into `folder` atomically (folder created first). The error is the system's.
[[nodiscard]] os::Result<void> save(const Config& c, const fs::path& folder);

}  // namespace config
