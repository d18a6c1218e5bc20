/*
 * Converts the page's two settings to and from app.json. The object and array forms both store
 * values through take, so `mute` is type-checked alike in each. Loading turns refused text into
 * defaults, and saving hands store::save the same parser as its test of the old content.
 */
#include "app/src/core/prefs.h"

#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/json.h"

namespace core {

namespace {

// Deeper than anything the framework hands a command (it refuses arguments nested more than 64 deep),
// so every `pc` that save_pc stored reads back.
constexpr int MAX_DEPTH = 128;

// Index 0 is `mute` and any other index is `pc`, which accepts every JSON value; that is why
// parse_prefs can ignore the result for "pc".
bool take(Prefs& p, std::size_t i, const store::json& v) {
    if (i == 0) {
        if (!v.is_boolean()) return false;
        p.mute = v.get<bool>();
        return true;
    }
    p.pc = v;
    return true;
}

}  // namespace

std::optional<Prefs> parse_prefs(std::string_view text) {
    auto j = os::json::read(text, {.max_depth = MAX_DEPTH, .may_repeat = os::json::nested_repeat});
    if (!j) return std::nullopt;
    Prefs p;
    if (j->is_array()) {
        // [] gives the defaults, [true] sets `mute` and leaves `pc` null, and three values are
        // refused.
        if (j->size() > 2) return std::nullopt;
        for (std::size_t i = 0; i < j->size(); ++i)
            if (!take(p, i, (*j)[i])) return std::nullopt;
        return p;
    }
    if (!j->is_object()) return std::nullopt;
    if (auto it = j->find("mute"); it != j->end() && !take(p, 0, *it)) return std::nullopt;
    if (auto it = j->find("pc"); it != j->end()) take(p, 1, *it);
    return p;
}

std::string prefs_text(const Prefs& p) {
    store::json j = store::json::object();
    j["mute"] = p.mute;
    j["pc"] = p.pc;
    return store::pretty(j);
}

Prefs load_prefs() {
    auto text = store::read(config::dir() / "app.json");
    if (!text) return Prefs{};
    return parse_prefs(*text).value_or(Prefs{});
}

std::expected<void, std::string> save_prefs(const Prefs& p) {
    auto r = store::save(config::dir(), "app.json", prefs_text(p),
                         [](std::string_view old) { return parse_prefs(old).has_value(); });
    if (!r) return std::unexpected(r.error().text());
    return {};
}

}  // namespace core
