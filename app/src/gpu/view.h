// The graphics report (gpu_view): the card and its maker, the main screen's refresh rates and G-SYNC,
// and for every catalogue game its driver profile, whether it seems installed and runs, its own Reflex
// setting, the frame cap kept for it and the frame-cap advice; guide cards for AMD's and Intel's driver
// apps. It only reads, and never fails: each part that cannot be read falls back to its empty answer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/gpu/pergame.h"

namespace gpu {

namespace fs = std::filesystem;

struct Rx {
    std::string_view state;  // "on", "off", "unknown", "none"
    std::string_view text;
    std::string tip;
    bool operator==(const Rx&) const = default;
};

struct ViewGame {
    std::string_view id, name;
    bool reflex = false;
    bool found = false;
    bool on = false;
    bool running = false;
    std::string profile;
    bool can = false;
    std::optional<std::uint32_t> cap;
    Advice advice;
    Rx rx;
};

struct Guide {
    std::string_view id, name, what;
    std::vector<std::string_view> steps;
};

struct View {
    std::string_view vendor;
    std::string gpu;
    std::optional<std::uint32_t> hz, max_hz;
    std::string_view vrr;
    std::vector<ViewGame> games;
    std::vector<Guide> guide;
    std::string note;
};

View view();
nlohmann::ordered_json to_json(const View& v);

// --- the parts, exposed for tests ---

// The guide cards for a vendor word: five for "amd", two for "intel", none otherwise.
std::vector<Guide> guides(std::string_view vendor);
// The Reflex row of a game from its catalogue flag, the vendor, the smallest Reflex value read from its
// files and whether it has a settings file.
Rx reflex_row(const games::Game& g, bool nvidia, std::optional<std::uint8_t> value, bool has_file);

// A file's text: a file (not a folder) of at most 1 MiB, as UTF-8 with U+FFFD for what is not; else nothing.
std::optional<std::string> read_text(const fs::path& path);
// The value after the first "=" of the first line whose key (trimmed) matches, ignoring ASCII case.
std::optional<std::string> line_value(std::string_view text, std::string_view key);
// The Reflex value (0, 1 or 2) one settings file of the game gives, or nothing.
std::optional<std::uint8_t> reflex_value(std::string_view game, std::string_view text);
// The smallest Reflex value any of the files gives (each file read with read_text).
std::optional<std::uint8_t> reflex_setting(std::string_view game, const std::vector<fs::path>& files);

// Steam's library folders as Windows writes them: "<SteamPath>\steamapps", then each "path" of
// libraryfolders.vdf with "steamapps" appended; at most 16.
std::vector<std::string> library_folders(std::string_view steam_path, std::optional<std::string_view> vdf);
// The folders of this PC (SteamPath of the current user, its libraryfolders.vdf).
std::vector<std::string> steam_libraries();
// Whether appmanifest_<app>.acf is a file in any of the folders.
bool steam_installed(std::optional<std::uint32_t> app, const std::vector<std::string>& folders);

}  // namespace gpu
