/*
 * Looks up each game's settings file, reads it whole through read_small and hands the bytes to
 * that game's own reader, which puts the number it finds through valid_sens. Where a game can have
 * several accounts, they are tried in the order the lookup gives and the first usable value wins.
 * A failure at any stage just leaves the game out, so callers cannot tell a missing file from a
 * bad value.
 */
#include "app/src/games/sens.h"

#include <cmath>

#include "app/src/games/fmt.h"
#include "app/src/text/text.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/os/walk.h"

namespace games {

namespace {

using sv = std::string_view;

// Files larger than this are not read for a sensitivity.
constexpr std::uint64_t largest = 1'048'576;

// The file's text when it is small enough and UTF-8; nothing on any problem.
std::optional<std::string> read_small(const fs::path& p) {
    auto e = os::walk::info(p);
    // Checked before reading, so that a huge file is never loaded just to be refused. A file of
    // exactly 1,048,576 bytes still passes.
    if (!e || (e->attributes & os::walk::DIRECTORY) || e->size > largest) return std::nullopt;
    auto bytes = os::read_file(p);
    // the size is checked again: the file may have grown since
    if (!bytes || bytes->size() > largest || !text::is_utf8(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

std::optional<double> valid_sens(std::string_view t) {
    auto v = fmt::decimal(t);
    // NaN needs the isfinite test: comparisons with it are false, so neither range check would
    // stop it.
    if (!v || !std::isfinite(*v) || *v <= 0 || *v >= 10000) return std::nullopt;
    return v;
}

std::optional<double> cs2_sens(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto nl = bytes.find('\n', at);
        auto line = bytes.substr(at, nl == sv::npos ? sv::npos : nl - at);
        // Moved on before any check, so each continue below goes to the next line and the loop
        // ends even without a final newline.
        at = nl == sv::npos ? bytes.size() : nl + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::size_t i = 0;
        while (i < line.size()) {
            auto next = i;
            if (!text::is_white_space(os::utf8_next(line, next))) break;
            i = next;
        }
        // The length test comes first because a blank line leaves i at its end.
        if (i >= line.size() || line[i] != '"') continue;
        auto close = line.find('"', i + 1);
        if (close == sv::npos || !os::iequals_ascii(line.substr(i + 1, close - i - 1), "sensitivity")) continue;
        auto open = line.find('"', close + 1);
        if (open == sv::npos) continue;
        auto end = line.find('"', open + 1);
        if (end == sv::npos) continue;
        // the first such line decides, valid or not
        return valid_sens(line.substr(open + 1, end - open - 1));
    }
    return std::nullopt;
}

std::optional<double> apex_sens(std::string_view bytes) {
    auto v = fmt::value_of(bytes, "mouse_sensitivity");
    return v ? valid_sens(*v) : std::nullopt;
}

std::optional<double> r6_sens(std::string_view bytes) {
    auto yaw_text = fmt::value_of(bytes, "MouseYawSensitivity");
    auto yaw = yaw_text ? valid_sens(*yaw_text) : std::nullopt;
    if (!yaw) return std::nullopt;
    auto unit_text = fmt::value_of(bytes, "MouseSensitivityMultiplierUnit");
    auto unit = unit_text ? valid_sens(*unit_text) : std::nullopt;
    // A yaw of 50 with a unit of 0.002 gives 50 * 0.002 / 0.02 = 5; with no usable unit the yaw
    // comes out unchanged.
    double v = *yaw * unit.value_or(0.02) / 0.02;
    return std::round(v * 1000) / 1000;  // std::round goes half away from zero
}

std::vector<Sens> sensitivities() { return sensitivities(places()); }

std::vector<Sens> sensitivities(const Places& at) {
    std::vector<Sens> out;
    if (at.steam) {
        for (auto& a : subfolders(os::case_path(*at.steam / "userdata"),
                                  {"730", "local", "cfg", "cs2_user_convars_0_slot0.vcfg"}, 1, true)) {
            auto t = read_small(a.path);
            if (!t) continue;
            if (auto v = cs2_sens(*t)) {
                // Only a valid value ends the loop; an account with an unreadable file or a bad
                // value gives way to the next.
                out.push_back({"cs2", *v});
                break;
            }
        }
    }
    if (at.saved_games) {
        if (auto t = read_small(os::case_path(*at.saved_games / "Respawn" / "Apex" / "local" / "settings.cfg")))
            if (auto v = apex_sens(*t)) out.push_back({"apex", *v});
    }
    for (auto& a : locate("r6", at)) {
        auto t = read_small(a.path);
        if (!t) continue;
        if (auto v = r6_sens(*t)) {
            out.push_back({"r6", *v});
            break;
        }
    }
    return out;
}

}  // namespace games
