// The manifest and the state file: reading, writing, versions and the signature check.
#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <span>

#include "app/src/core/product.h"
#include "app/src/update/test_key.h"
#include "app/src/update/update.h"
#include "app/src/web/web.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/hex.h"
#include "platform/os/json.h"

#ifndef KORVELIN_UPDATE_HOST
#error "KORVELIN_UPDATE_HOST must be defined by the build (app/CMakeLists.txt)"
#endif
#ifndef KORVELIN_UPDATE_PUBLIC_KEY
#error "KORVELIN_UPDATE_PUBLIC_KEY must be defined by the build (app/CMakeLists.txt)"
#endif

namespace update {

namespace {

// Used to refuse repeated keys. A field added to manifest_from belongs here and in to_json too.
constexpr std::string_view manifest_keys[] = {"version", "notes", "url", "sha256", "size", "sig"};
constexpr std::string_view saved_keys[] = {"auto", "last", "ready"};

// The static makes the initialisation run once, even when several threads arrive together.
void sodium_ready() {
    static const int once = sodium_init();
    (void)once;
}

bool declared(std::span<const std::string_view> keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A declared key may not repeat in the manifest's object (nor, in update.json, in the top object or the
// manifest under "ready"); an unknown one may, as it is ignored anyway.
bool may_repeat_in_manifest(os::json::Where where, std::string_view key) {
    // An empty where means the key sits in the outermost object; deeper keys are ignored by the
    // reader and may repeat.
    return !(where.empty() && declared(manifest_keys, key));
}

bool may_repeat_in_saved(os::json::Where where, std::string_view key) {
    if (where.empty()) return !declared(saved_keys, key);
    // The saved manifest gets the same strictness as a fetched one: a second "version" under
    // "ready" makes the text unreadable.
    if (where.size() == 1 && where[0] == "ready") return !declared(manifest_keys, key);
    return true;
}

// Converts nothing: a number where text is expected is refused and leaves out unchanged.
bool take_text(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

// A whole number without fraction or exponent that fits in 64 bits ("-0" included).
bool take_u64(const json& v, std::uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        return true;
    }
    // The JSON library keeps "-0" as a signed number, so it misses the branch above. Other
    // negative numbers fail here, and 5.0 or 1e3 count as floating point and fail both tests.
    if (v.is_number_integer() && v.get<std::int64_t>() == 0) {
        out = 0;
        return true;
    }
    return false;
}

// Guards test_key, which key() copies under the same lock.
std::mutex key_mu;
std::optional<std::array<unsigned char, 32>> test_key;

// Held by change over its whole load, edit and save; load and save do not take it themselves.
std::mutex state_mu;

std::string wrapped(std::string_view field) {
    return "The update file is not right (" + std::string(field) + "), so Korvelin will not use it.";
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

namespace testing {
// An empty optional brings the built-in key back into use.
void use_key(const std::optional<std::array<unsigned char, 32>>& public_key) {
    std::lock_guard lock(key_mu);
    test_key = public_key;
}
}  // namespace testing

std::string_view host() { return KORVELIN_UPDATE_HOST; }

std::string manifest_url() { return "https://" + std::string(host()) + "/latest.json"; }

// Checks only that the fields are present and of the right type; their values are judged by
// verify_manifest. Unknown keys are skipped.
std::optional<Manifest> manifest_from(const json& v) {
    if (!v.is_object()) return std::nullopt;
    Manifest m;
    // There is no flag for notes because they may be missing, which leaves them empty.
    bool version = false, url = false, sha = false, size = false, sig = false;
    for (auto& [k, val] : v.items()) {
        bool ok = true;
        // Each branch sets the presence flag and ok together, so one field of the wrong type
        // refuses the whole manifest.
        if (k == "version") ok = version = take_text(val, m.version);
        else if (k == "notes") ok = take_text(val, m.notes);
        else if (k == "url") ok = url = take_text(val, m.url);
        else if (k == "sha256") ok = sha = take_text(val, m.sha256);
        else if (k == "size") ok = size = take_u64(val, m.size);
        else if (k == "sig") ok = sig = take_text(val, m.sig);
        if (!ok) return std::nullopt;
    }
    if (!version || !url || !sha || !size || !sig) return std::nullopt;
    return m;
}

std::optional<Manifest> parse_manifest(std::string_view text) {
    auto j = os::json::read(text, {.may_repeat = may_repeat_in_manifest});
    if (!j || !j->is_object()) return std::nullopt;
    return manifest_from(*j);
}

json to_json(const Manifest& m) {
    json j = json::object();
    j["version"] = m.version;
    j["notes"] = m.notes;
    j["url"] = m.url;
    j["sha256"] = m.sha256;
    j["size"] = m.size;
    j["sig"] = m.sig;
    return j;
}

// Missing keys keep the defaults of Saved, but a known key with a bad value refuses the whole
// text, including the parts that could be read.
std::optional<Saved> parse_saved(std::string_view text) {
    auto j = os::json::read(text, {.may_repeat = may_repeat_in_saved});
    if (!j || !j->is_object()) return std::nullopt;
    Saved s;
    for (auto& [k, v] : j->items()) {
        if (k == "auto") {
            if (!v.is_boolean()) return std::nullopt;
            s.auto_ = v.get<bool>();
        } else if (k == "last") {
            if (!take_u64(v, s.last)) return std::nullopt;
        } else if (k == "ready") {
            // Null is what to_text writes when no update is ready.
            if (v.is_null()) {
                s.ready.reset();
            } else {
                auto m = manifest_from(v);
                if (!m) return std::nullopt;
                s.ready = std::move(*m);
            }
        }
    }
    return s;
}

std::string to_text(const Saved& s) {
    json j = json::object();
    j["auto"] = s.auto_;
    j["last"] = s.last;
    j["ready"] = s.ready ? to_json(*s.ready) : json(nullptr);
    return store::pretty(j);
}

// Reports no error: a missing, unreadable or malformed file gives the default state.
Saved load() {
    auto text = store::read(config::dir() / "update.json");
    if (!text) return Saved{};
    return parse_saved(*text).value_or(Saved{});
}

std::expected<void, std::string> save(const Saved& s) {
    auto r = store::save(config::dir(), "update.json", to_text(s),
                         [](std::string_view old) { return parse_saved(old).has_value(); });
    if (!r) return std::unexpected(r.error().text());
    return {};
}

// The lock spans reading and writing, so two threads changing different fields do not undo each
// other's work. edit runs with the lock held and must not call change itself, as the mutex is not
// recursive.
std::expected<void, std::string> change(const std::function<void(Saved&)>& edit) {
    std::lock_guard lock(state_mu);
    auto s = load();
    edit(s);
    return save(s);
}

std::optional<std::array<std::uint32_t, 3>> parse_version(std::string_view v) {
    std::array<std::uint32_t, 3> out{};
    std::size_t part = 0;
    while (true) {
        auto dot = v.find('.');
        auto piece = v.substr(0, dot);
        // The test for a fourth part comes before the write to out and keeps it in bounds. Four
        // digits make at most 9999, so n cannot overflow.
        if (part == 3 || piece.empty() || piece.size() > 4) return std::nullopt;
        std::uint32_t n = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + std::uint32_t(c - '0');
        }
        out[part++] = n;
        if (dot == std::string_view::npos) break;
        v.remove_prefix(dot + 1);
    }
    if (part != 3) return std::nullopt;
    return out;
}

bool is_newer(std::string_view v) { return is_newer_than(v, core::VERSION); }

bool is_newer_than(std::string_view v, std::string_view than) {
    auto candidate = parse_version(v);
    auto other = parse_version(than);
    // Compares the parts as numbers from the left, so 1.10.0 is newer than 1.9.9. If either
    // version cannot be parsed the answer is false.
    return candidate && other && *candidate > *other;
}

// The signature covers these exact bytes, so the order, the line breaks and the first line must
// stay as the signer writes them. The url is not included; checksum and size tie the signature to
// the installer's contents.
std::string signed_text(std::string_view version, std::string_view sha256, std::uint64_t size) {
    return "korvelin-update\n" + std::string(version) + "\n" + std::string(sha256) + "\n" + std::to_string(size);
}

std::string signed_notes_text(std::string_view version, std::string_view sha256, std::uint64_t size,
                              std::string_view notes) {
    // The notes are cut before they are checked. Cutting them again changes nothing, so a manifest
    // saved with shortened notes still matches its signature.
    return signed_text(version, sha256, size) + "\n" + cut_notes(notes);
}

std::string cut_notes(std::string_view notes, std::size_t n) {
    std::size_t count = 0, i = 0;
    for (; i < notes.size(); ++i) {
        // Only bytes that start a character are counted, so the cut never splits one. With n = 1,
        // "é!" passes both bytes of "é" and stops at "!".
        if ((static_cast<unsigned char>(notes[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (count == n) break;
        ++count;
    }
    return std::string(notes.substr(0, i));
}

// Copies the test key under the lock and does the slower checks after releasing it. A test key has
// to pass the same point check as the built-in one.
std::expected<std::array<unsigned char, 32>, std::string> key() {
    sodium_ready();
    std::optional<std::array<unsigned char, 32>> chosen;
    {
        std::lock_guard lock(key_mu);
        chosen = test_key;
    }
    std::array<unsigned char, 32> k{};
    if (chosen) {
        k = *chosen;
    } else {
        auto built_in = os::unhex(KORVELIN_UPDATE_PUBLIC_KEY);
        // The length is checked before the copy, which would otherwise run past k.
        if (!built_in || built_in->size() != k.size()) return std::unexpected(std::string("The update key is broken."));
        std::copy(built_in->begin(), built_in->end(), k.begin());
    }
    // a canonical encoding of a point of the main subgroup, not of small order
    if (crypto_core_ed25519_is_valid_point(k.data()) != 1) return std::unexpected(std::string("The update key is broken."));
    return k;
}

// Checks the form of the fields first and the signature last. An error means the manifest must not
// be used; success also tells whether the notes may be shown.
std::expected<Verified, std::string> verify_manifest(const Manifest& m) {
    sodium_ready();
    if (!parse_version(m.version)) return std::unexpected(wrapped("version"));
    // Upper-case digits are refused because the digest is later compared as text.
    if (m.sha256.size() != 64 ||
        !std::all_of(m.sha256.begin(), m.sha256.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::unexpected(wrapped("checksum"));
    // From 64 KiB to 300 MiB, both ends included.
    if (m.size < 65536 || m.size > 314572800) return std::unexpected(wrapped("size"));
    auto u = web::check_url(m.url);
    // The host must equal the update host exactly; a subdomain does not match.
    if (!u || u->host != host()) return std::unexpected(wrapped("address"));

    // The decoder below is told to ignore no characters, so white space around the signature has
    // to go first.
    std::string_view b64 = m.sig;
    while (!b64.empty() && is_space(b64.front())) b64.remove_prefix(1);
    while (!b64.empty() && is_space(b64.back())) b64.remove_suffix(1);
    std::array<unsigned char, 64> sig{};
    std::size_t len = 0;
    const char* end = nullptr;
    // the standard alphabet, "=" padding required, no other characters, zero trailing bits
    if (sodium_base642bin(sig.data(), sig.size(), b64.data(), b64.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != b64.data() + b64.size() || len != 64)
        return std::unexpected(wrapped("signature"));

    auto k = key();
    if (!k) return std::unexpected(k.error());
    auto verify = [&](const std::string& text) {
        return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                           k->data()) == 0;
    };
    // The text with notes is tried first, since only that match proves the notes.
    if (!m.notes.empty() && verify(signed_notes_text(m.version, m.sha256, m.size, m.notes)))
        return Verified{true};
    // A signature without the notes still accepts the update, but answers false if there are any.
    // Empty notes count as signed, as there is nothing left to cover.
    if (verify(signed_text(m.version, m.sha256, m.size))) return Verified{m.notes.empty()};
    return std::unexpected(wrapped("signature"));
}

}  // namespace update
