// The companion look save: the settings record to narvo.json and the pictures the page bakes to
// cat.png, led.png, icon.png and photo.png in the data folder, then a reload message to the companion.
#pragma once
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/cmd/dispatch.h"
#include "lib/config/config.h"

namespace companion {

// The pictures of one save, each the standard padded Base64 text of a PNG file; an absent one keeps
// its file as it is. Field order is the order of processing and of the array form.
struct Art {
    std::optional<std::string> cat;    // cat.png: the sleeping cat, 14 frames stacked vertically
    std::optional<std::string> led;    // led.png: the LED cat, 14 frames stacked vertically
    std::optional<std::string> icon;   // icon.png: the mask of the bouncing logo
    std::optional<std::string> photo;  // photo.png: the user's own picture for the logo
};

// The longest Base64 text a picture may have (12 MiB).
inline constexpr std::size_t PICTURE_MAX_TEXT = 12u * 1024 * 1024;
inline constexpr std::string_view PICTURE_TOO_BIG = "That picture is too big.";
inline constexpr std::string_view PICTURE_UNREADABLE = "That picture could not be read.";

// Record readers for command arguments: an object with named fields (unknown keys ignored, missing ones
// at their defaults) or an array of the values in field order. A wrong shape or type fails through
// Args::fail with the reason the framework's argument error carries.
config::Config read_config(const cmd::Args& a, std::string_view key);
Art read_art(const cmd::Args& a, std::string_view key);

// Strict RFC 4648 Base64: the standard alphabet, "=" padding to a multiple of four, no blanks, line
// breaks or prefixes, no bits left over in the last character. Nothing when the text breaks a rule.
std::optional<std::string> base64_decode(std::string_view text);

// A Config as the page receives it: the twelve keys in field order.
nlohmann::ordered_json config_json(const config::Config& c);

// Checks every picture (size of its text, Base64, PNG) before anything is written, so a refused picture
// leaves the previous files whole; then replaces the pictures in field order and narvo.json, each
// atomically, and only then tells a running companion to reload. The error is one sentence, or the
// system's text of a failed folder creation or write.
[[nodiscard]] std::expected<void, std::string> save_look(const config::Config& cfg, const Art& art);

}  // namespace companion
