/*
 * Turns command arguments into a settings record and up to four pictures, and saves them for the
 * companion to reload. Both readers go through read_record, which takes an object or a positional
 * array and hands each value to a callback that stores it or returns a reason for Args::fail. The
 * readers check only JSON types; picture size, Base64 and PNG content are checked in save_look.
 * There the pictures are written first, the settings after them, and the reload message goes out
 * last.
 */
#include "app/src/companion/look.h"

#include <sodium.h>

#include <array>
#include <utility>

#include "app/src/companion/control.h"
#include "lib/config/png.h"
#include "platform/os/files.h"

namespace companion {

namespace {

using json = cmd::json;

std::string invalid_type(const json& v, std::string_view expected) {
    return "invalid type: " + cmd::describe(v) + ", expected " + std::string(expected);
}

// Reads one record from an object or an array: `fields` names the keys in order, `take(i, value)`
// stores field i or gives the reason it cannot.
template <std::size_t N, class Take>
void read_record(const cmd::Args& a, std::string_view key, std::string_view name,
                 const std::array<std::string_view, N>& fields, Take take) {
    const json& v = a.value(key);
    auto expected = "struct " + std::string(name);
    auto put = [&](std::size_t i, const json& e) {
        if (auto reason = take(i, e)) a.fail(key, std::move(*reason));
    };
    if (v.is_array()) {
        // The code counts on a.fail not returning: if it did, the loop below would hand `take` an
        // index of N or more. A shorter array is accepted, and the fields past its end keep their
        // defaults.
        if (v.size() > N)
            a.fail(key, "invalid length " + std::to_string(v.size()) + ", expected " + expected + " with " +
                            std::to_string(N) + " elements");
        for (std::size_t i = 0; i < v.size(); ++i) put(i, v[i]);
        return;
    }
    if (!v.is_object()) a.fail(key, invalid_type(v, expected));
    // Values are taken in the object's own order, not that of `fields`, so with two bad values the
    // one standing first in the object is reported. A key that matches no field falls through the
    // inner loop.
    for (auto& [k, e] : v.items())
        for (std::size_t i = 0; i < N; ++i)
            if (k == fields[i]) put(i, e);
}

using Reason = std::optional<std::string>;

// A field's fault in the framework's words.
std::string fault_reason(const config::Fault& f) {
    // This start value is the wording for Kind::texts, whose case below changes nothing.
    std::string_view wanted = "a sequence";
    switch (f.want) {
        case config::Kind::text: wanted = "a string"; break;
        case config::Kind::flag: wanted = "a boolean"; break;
        case config::Kind::whole: wanted = "u32"; break;
        case config::Kind::texts: break;
    }
    // Both wordings describe the offending value, so f.value must be set for every fault.
    if (f.out_of_range) return "invalid value: " + cmd::describe(*f.value) + ", expected " + std::string(wanted);
    return invalid_type(*f.value, wanted);
}

// Null counts as an absent picture. A string is stored as it came, even when it is not valid
// Base64.
Reason picture(const json& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.get<std::string>();
    return std::nullopt;
}

// Borrows the text from the caller's Art, so it must not outlive it.
struct File {
    const std::optional<std::string>* text;
    std::string_view name;
};

}  // namespace

config::Config read_config(const cmd::Args& a, std::string_view key) {
    config::Config c;
    read_record(a, key, "Config", config::KEYS, [&](std::size_t i, const json& v) -> Reason {
        if (auto f = config::take_field(c, i, v)) return fault_reason(*f);
        return std::nullopt;
    });
    return c;
}

Art read_art(const cmd::Args& a, std::string_view key) {
    static constexpr std::array<std::string_view, 4> fields = {"cat", "led", "icon", "photo"};
    Art art;
    read_record(a, key, "Art", fields, [&](std::size_t i, const json& v) -> Reason {
        switch (i) {
            case 0: return picture(v, art.cat);
            case 1: return picture(v, art.led);
            case 2: return picture(v, art.icon);
            // Index 3, since read_record passes no index beyond the four names.
            default: return picture(v, art.photo);
        }
    });
    return art;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Four characters carry three bytes, so this is the upper bound and padding makes the result
    // shorter: "TQ==" reserves 3 bytes, decodes to 1, and the resize to `len` drops the other 2.
    std::string out(text.size() / 4 * 3, '\0');
    std::size_t len = 0;
    // without an end pointer libsodium refuses anything but one whole, exactly padded text
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

json config_json(const config::Config& c) { return config::as_json(c); }

std::expected<void, std::string> save_look(const config::Config& cfg, const Art& art) {
    auto folder = config::dir();
    if (auto r = os::create_dirs(folder); !r) return std::unexpected(r.error().text());

    const File files[] = {{&art.cat, "cat.png"}, {&art.led, "led.png"}, {&art.icon, "icon.png"}, {&art.photo, "photo.png"}};
    // every picture is checked before the first file changes
    std::vector<std::pair<std::string_view, std::string>> checked;
    for (auto& f : files) {
        if (!*f.text) continue;
        const std::string& b64 = **f.text;
        // Tested before decoding, so oversized text costs no buffer. Text of exactly 12 MiB passes
        // and decodes to at most 9 MiB.
        if (b64.size() > PICTURE_MAX_TEXT) return std::unexpected(std::string(PICTURE_TOO_BIG));
        auto bytes = base64_decode(b64);
        if (!bytes || !scene::png(*bytes)) return std::unexpected(std::string(PICTURE_UNREADABLE));
        checked.emplace_back(f.name, std::move(*bytes));
    }
    // the PNG files as the page made them, not re-encoded
    for (auto& [name, bytes] : checked)
        if (auto r = os::write_replace(folder / std::string(name), bytes); !r) return std::unexpected(r.error().text());
    // Each file is replaced atomically, but the set is not: if led.png cannot be written, cat.png
    // is already new, narvo.json is still the old one and no reload is sent.
    if (auto r = config::save(cfg, folder); !r) return std::unexpected(r.error().text());
    // The result is dropped because a save with no companion running is still a success.
    reload_narvo();
    return {};
}

}  // namespace companion
