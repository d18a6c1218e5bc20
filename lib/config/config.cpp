/*
 * Finds the data folder and carries the settings record between memory and JSON. load reads the
 * text and gives it to parse, which passes each value through take_field into a Config that begins
 * with the defaults, so whatever the text leaves out keeps its default. save goes the other way,
 * through as_json and to_text. The case numbers in take_field, the order of KEYS and the order in
 * as_json must agree, because a field is known by its index alone.
 */
#include "lib/config/config.h"

#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/json.h"
#include "platform/os/paths.h"

namespace config {

using store::json;

fs::path dir() {
    // the variables are UTF-8 from the wide environment: a folder with any letters in its name
    if (auto v = os::env("KORVELIN_DATA")) return os::path_of(*v);
    if (auto v = os::env("LOCALAPPDATA")) return os::path_of(*v) / "Korvelin";
    return os::temp_dir() / "Korvelin";
}

namespace {

// nothing when the value was stored
using Taken = std::optional<Fault>;

Taken take_text(const json& v, std::string& out) {
    // The fault points at the caller's JSON value, so that value must outlive the fault.
    if (!v.is_string()) return Fault{&v, Kind::text};
    out = v.get<std::string>();
    return std::nullopt;
}

Taken take_flag(const json& v, bool& out) {
    if (!v.is_boolean()) return Fault{&v, Kind::flag};
    out = v.get<bool>();
    return std::nullopt;
}

Taken take_dim(const json& v, std::uint32_t& out) {
    // a whole number written without fraction or exponent, 0..4294967295
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFull) {
        out = std::uint32_t(v.get<std::uint64_t>());
        return std::nullopt;
    }
    if (v.is_number_integer() && v.get<std::int64_t>() == 0) {  // "-0"
        out = 0;
        return std::nullopt;
    }
    // is_number_integer also holds for unsigned numbers, so 4294967296 and -5 count as out of
    // range, while 1.5 or "7" is a value of the wrong kind.
    return Fault{&v, Kind::whole, v.is_number_integer()};
}

Taken take_list(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return Fault{&v, Kind::texts};
    // Collected apart and moved over at the end, so a bad item late in the list leaves `out` as it
    // was.
    std::vector<std::string> items;
    for (auto& e : v) {
        if (!e.is_string()) return Fault{&e, Kind::text};
        items.push_back(e.get<std::string>());
    }
    out = std::move(items);
    return std::nullopt;
}

}  // namespace

std::optional<Fault> take_field(Config& c, std::size_t i, const json& v) {
    switch (i) {
        case 0: return take_text(v, c.bg);
        case 1: return take_text(v, c.clk);
        case 2: return take_text(v, c.mid);
        case 3: return take_dim(v, c.dim);
        case 4: return take_text(v, c.rgb);
        case 5: return take_text(v, c.spd);
        case 6: return take_text(v, c.size);
        case 7: return take_flag(v, c.text);
        case 8: return take_flag(v, c.photo);
        case 9: return take_flag(v, c.ball);
        case 10: return take_flag(v, c.h24);
        // Index 11, and also anything above it, lands here; parse keeps its indexes below 12.
        default: return take_list(v, c.cover);
    }
}

json as_json(const Config& c) {
    json j;
    j["bg"] = c.bg;
    j["clk"] = c.clk;
    j["mid"] = c.mid;
    j["dim"] = c.dim;
    j["rgb"] = c.rgb;
    j["spd"] = c.spd;
    j["size"] = c.size;
    j["text"] = c.text;
    j["photo"] = c.photo;
    j["ball"] = c.ball;
    j["h24"] = c.h24;
    j["cover"] = c.cover;
    return j;
}

std::optional<Config> parse(std::string_view text) {
    auto j = os::json::read(text, {.may_repeat = os::json::nested_repeat});
    if (!j) return std::nullopt;
    Config c;
    if (j->is_array()) {
        // A short array is fine: ["aurora", "24h"] sets bg and clk and leaves ten defaults. A
        // thirteenth value has no field and refuses the whole text.
        if (j->size() > 12) return std::nullopt;
        for (std::size_t i = 0; i < j->size(); ++i)
            if (take_field(c, i, (*j)[i])) return std::nullopt;
        return c;
    }
    if (!j->is_object()) return std::nullopt;
    // A key that equals none of KEYS falls through the inner loop and is skipped.
    for (auto& [k, v] : j->items())
        for (std::size_t i = 0; i < KEYS.size(); ++i)
            if (k == KEYS[i] && take_field(c, i, v)) return std::nullopt;
    return c;
}

Config load() {
    auto text = store::read(dir() / "narvo.json");
    if (!text) return Config::defaults();
    return parse(*text).value_or(Config::defaults());
}

std::string to_text(const Config& c) { return store::pretty(as_json(c)); }

// The lambda applies the same parse that load uses, so an old file that load would have answered
// with defaults is moved aside before the new one is written.
os::Result<void> save(const Config& c, const fs::path& folder) {
    return store::save(folder, "narvo.json", to_text(c),
                       [](std::string_view old) { return parse(old).has_value(); });
}

}  // namespace config
