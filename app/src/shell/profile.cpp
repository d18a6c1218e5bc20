/*
 * Turns profile text into a Profile and back, and keeps one such text in the user's Documents
 * folder. Reading has two stages: record and the *_from helpers check the shape of the JSON, then
 * parse_profile checks counts, ids, levels and names against the built-in tables. Writing starts
 * at current_profile, which gathers the live state, and goes through profile_text. save_profile
 * also uses parse_profile, to judge the file it is about to replace. The level rules of the two
 * directions have to agree, or an exported profile would be refused on import.
 */
#include "app/src/shell/profile.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/journal.h"
#include "app/src/boost/strict_json.h"
#include "app/src/core/safe_id.h"
#include "app/src/games/fmt.h"
#include "app/src/games/games.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/text/text.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/os/walk.h"

namespace shell {

namespace {

using json = nlohmann::ordered_json;
using Fail = std::unexpected<std::string>;

// parse_profile applies these once the lists are read. The name limit counts UTF-8 bytes, not
// characters.
constexpr std::size_t max_boosts = 15, max_games = 16, max_korv_picks = 16;
constexpr std::size_t max_app_names = 32, max_app_name_bytes = 100;

// A record with no key outside `keys` and every key of `required`.
bool record(const json& o, std::initializer_list<const char*> keys, std::initializer_list<const char*> required) {
    if (!o.is_object()) return false;
    // The key lists in the callers are therefore the whole format: a new member must be added
    // there, or texts that hold it are refused.
    for (auto& [k, v] : o.items())
        if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return k == key; })) return false;
    return std::all_of(required.begin(), required.end(), [&](const char* key) { return o.contains(key); });
}

// A list member of records read by `one`; missing is the empty list.
template <class T, class F>
bool read_list(const json& o, const char* key, std::vector<T>& out, F one) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return false;
    for (auto& x : *it) {
        // One bad element refuses the whole list. `out` may by then hold the elements before it,
        // so the caller has to drop its object on false, as profile_from does.
        auto v = one(x);
        if (!v) return false;
        out.push_back(std::move(*v));
    }
    return true;
}

// 255 is the most the one-byte level field can hold. Whether the level exists for this boost is
// decided later, in parse_profile, where the answer can name the boost.
std::optional<PBoost> boost_from(const json& j) {
    PBoost b;
    if (!record(j, {"id", "level", "pick"}, {"id", "level"}) || !boost::read_text(j, "id", b.id) ||
        !boost::read_unsigned(j, "level", b.level, 255) || !boost::read_texts(j, "pick", b.pick))
        return std::nullopt;
    return b;
}

std::optional<PGame> game_from(const json& j) {
    PGame g;
    if (!record(j, {"id", "level"}, {"id", "level"}) || !boost::read_text(j, "id", g.id) ||
        !boost::read_unsigned(j, "level", g.level, 255))
        return std::nullopt;
    return g;
}

// Unlike the other records, this one requires no key, but a key outside the three still refuses
// it.
std::optional<PKorv> korv_from(const json& j) {
    PKorv k;
    if (!record(j, {"pick", "auto", "hotkey"}, {}) || !boost::read_texts(j, "pick", k.pick) ||
        !boost::read_bool(j, "auto", k.auto_) || !boost::read_text(j, "hotkey", k.hotkey))
        return std::nullopt;
    return k;
}

// `v` may be any 32-bit number here, so that a text of the known shape with another version
// reaches the version test in parse_profile.
std::optional<Profile> profile_from(const json& j) {
    Profile p;
    if (!record(j, {"app", "v", "boosts", "korv", "games"}, {"app", "v"}) || !boost::read_text(j, "app", p.app) ||
        !boost::read_unsigned(j, "v", p.v, 0xFFFFFFFFu) || !read_list(j, "boosts", p.boosts, boost_from) ||
        !read_list(j, "games", p.games, game_from))
        return std::nullopt;
    // Without "korv" the defaults of PKorv stay: no picks, automatic off, no hotkey. A "korv" that
    // is present but malformed refuses the whole profile.
    if (auto it = j.find("korv"); it != j.end()) {
        auto k = korv_from(*it);
        if (!k) return std::nullopt;
        p.korv = std::move(*k);
    }
    return p;
}

// A profile of another format version names itself as ours with another "v", and may well hold keys
// and values this version does not know: that is answered as a newer profile, not as a broken text.
bool other_version(const json& j) {
    if (!j.is_object()) return false;
    auto app = j.find("app");
    auto v = j.find("v");
    // The type is tested before the value is taken. A negative, fractional or quoted "v" is no
    // version, so such a text gets the general answer.
    return app != j.end() && *app == "korvelin" && v != j.end() && v->is_number_unsigned() &&
           v->get<std::uint64_t>() != 1;
}

// Tests code points, not bytes: "À" is the bytes C3 80, and a byte test would take the 80 for a
// control character.
bool allowed_app_name(std::string_view name) {
    if (name.empty() || name.size() > max_app_name_bytes) return false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = os::utf8_next(name, i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

// Looks only at the entries before i, so the first of two equal ids passes and the second is
// reported. The scan is quadratic, which the list limits keep small.
template <class T>
bool seen_before(const std::vector<T>& list, std::size_t i) {
    for (std::size_t k = 0; k < i; ++k)
        if (list[k].id == list[i].id) return true;
    return false;
}

// Brings a stored level into the range parse_profile accepts. With 3 levels, 5 becomes 3 and 0
// becomes 1; a boost without levels has a top of 1, so its level comes out as 1. The lower bound
// on `top` also keeps the clamp's range valid.
std::uint8_t within(std::uint64_t level, std::size_t levels) {
    auto top = std::max<std::size_t>(1, levels);
    return std::uint8_t(std::clamp<std::uint64_t>(level == 0 ? 1 : level, 1, top));
}

}  // namespace

// The checks run from cheap to specific and the first failure is the answer, so each step may rely
// on the ones before it.
std::expected<Profile, std::string> parse_profile(std::string_view text) {
    // Measured before trimming, so white space around the text counts towards the limit.
    if (text.size() > max_profile_bytes) return Fail(std::string(text_too_big));
    if (!text::is_utf8(text)) return Fail(std::string(text_not_profile));
    auto j = boost::parse_strict(text::trim(text));
    if (!j) return Fail(std::string(text_not_profile));
    const std::string newer = "That profile comes from a newer Korvelin. Update Korvelin first.";
    auto read = profile_from(*j);
    // A newer format may fail the strict read just because it has a key unknown here, so the
    // version is looked at before the text is called broken.
    if (!read) return Fail(other_version(*j) ? newer : std::string(text_not_profile));
    // Tested before `v`, so that another program's text is not answered as a newer profile.
    if (read->app != "korvelin") return Fail("That is not a Korvelin profile.");
    if (read->v != 1) return Fail(newer);
    Profile p = std::move(*read);

    // Comes before the loops, so the duplicate scans below run on short lists.
    if (p.boosts.size() > max_boosts || p.games.size() > max_games || p.korv.pick.size() > max_korv_picks)
        return Fail("That profile has too many entries.");
    for (std::size_t i = 0; i < p.boosts.size(); ++i) {
        auto& b = p.boosts[i];
        auto* row = boost::find(b.id);
        if (!row) return Fail("That profile has a Boost this Korvelin does not know (" + core::safe_id(b.id) + ").");
        if (seen_before(p.boosts, i)) return Fail("That profile lists a Boost twice.");
        // A boost without levels accepts exactly level 1, the same value within() gives it on
        // export.
        if (b.level < 1 || b.level > std::max<std::size_t>(1, boost::levels(b.id).size()))
            return Fail("That profile has a level that does not exist for " + std::string(row->name) + ".");
        if (b.pick.empty()) continue;
        // An empty pick list was let through above for every boost, since profile_text writes
        // "pick" even when it is empty.
        if (b.id != "startup") return Fail("That profile has app names where none belong.");
        if (b.pick.size() > max_app_names || !std::all_of(b.pick.begin(), b.pick.end(), allowed_app_name))
            return Fail("That profile has app names that are not allowed.");
    }
    for (std::size_t i = 0; i < p.games.size(); ++i) {
        auto& g = p.games[i];
        if (!games::fmt::find(g.id))
            return Fail("That profile has a game this Korvelin does not know (" + core::safe_id(g.id) + ").");
        if (seen_before(p.games, i)) return Fail("That profile lists a game twice.");
        if (g.level != 1 && g.level != 2) return Fail("That profile has a game level that does not exist.");
    }
    auto& picks = p.korv.pick;
    // The find runs from the start up to i and ends at i only when no earlier pick is equal. For
    // picks a, b, a at i = 2 it stops at 0, so the repeat is refused.
    for (std::size_t i = 0; i < picks.size(); ++i) {
        auto* row = boost::find(picks[i]);
        bool allowed = picks[i] == "narvo" || (row && row->korv);
        if (!allowed || std::find(picks.begin(), picks.begin() + std::ptrdiff_t(i), picks[i]) != picks.begin() + std::ptrdiff_t(i))
            return Fail("That profile has a Korv Mode pick that is not allowed.");
    }
    // A result here means the hotkey was refused.
    if (korv_mode::check_hotkey(p.korv.hotkey)) return Fail("That profile has a hotkey this Korvelin does not offer.");
    return p;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of the keys
// in the text.
std::string profile_text(const Profile& p) {
    json boosts = json::array();
    for (auto& b : p.boosts) {
        json o = json::object();
        o["id"] = b.id;
        o["level"] = b.level;
        o["pick"] = b.pick;
        boosts.push_back(std::move(o));
    }
    json korv = json::object();
    korv["pick"] = p.korv.pick;
    korv["auto"] = p.korv.auto_;
    korv["hotkey"] = p.korv.hotkey;
    json games = json::array();
    for (auto& g : p.games) {
        json o = json::object();
        o["id"] = g.id;
        o["level"] = g.level;
        games.push_back(std::move(o));
    }
    json j = json::object();
    j["app"] = p.app;
    j["v"] = p.v;
    j["boosts"] = std::move(boosts);
    j["korv"] = std::move(korv);
    j["games"] = std::move(games);
    return store::pretty(j);
}

Profile current_profile() {
    auto s = boost::load();
    Profile p;
    // Journal ids that the catalogue lacks are left out: parse_profile refuses a whole profile for
    // a single unknown id.
    for (auto& [id, saved] : s.boosts)
        if (boost::find(id)) p.boosts.push_back({id, within(saved.level, boost::levels(id).size()), {}});
    p.korv.pick = korv_mode::picks(s);
    p.korv.auto_ = s.korv.auto_;
    p.korv.hotkey = s.korv.hotkey;
    // The 2 matches the two game levels parse_profile accepts.
    for (auto& id : games::applied()) p.games.push_back({id, within(games::state(id).level, 2)});
    return p;
}

std::string export_profile() { return profile_text(current_profile()); }

std::expected<std::filesystem::path, std::string> profile_path() {
    auto docs = os::known_folder(os::Folder::documents);
    // A relative folder would make the file's place depend on the current directory.
    if (!docs || docs->empty() || !docs->is_absolute()) return Fail(std::string(text_no_documents));
    return *docs / "Korvelin" / os::path_of(std::string(PROFILE_FILE));
}

std::expected<std::string, std::string> read_profile() {
    auto path = profile_path();
    if (!path) return Fail(path.error());
    auto info = os::walk::info(*path);
    // Looking first gives a missing file its own sentence and keeps an oversized one from being
    // loaded.
    if (!info) return Fail("There is no saved profile at " + os::utf8_of(*path) + " yet.");
    if (info->size > max_profile_bytes) return Fail(std::string(text_too_big));
    auto bytes = os::read_file(*path);
    if (!bytes) return Fail(bytes.error().text());
    // decided from what was read: the file may have grown since it was looked at
    if (bytes->size() > max_profile_bytes) return Fail(std::string(text_too_big));
    // Only the encoding is judged here; whether the text is a valid profile is left to
    // parse_profile.
    if (!text::is_utf8(*bytes)) return Fail("The saved profile at " + os::utf8_of(*path) + " is not text Korvelin can read.");
    return std::move(*bytes);
}

std::expected<std::string, std::string> save_profile() {
    auto path = profile_path();
    if (!path) return Fail(path.error());
    auto dir = path->parent_path();
    // The Korvelin folder need not exist before the first save.
    if (auto r = os::create_dirs(dir); !r) return Fail(r.error().text());
    // a file there that is no profile (edited by hand, or from a newer Korvelin) is kept aside, not lost
    auto readable = [](std::string_view old) { return parse_profile(old).has_value(); };
    // The callback tells the store whether the old file still parses as a profile.
    if (auto r = store::save(dir, PROFILE_FILE, export_profile(), readable); !r)
        return Fail("The profile could not be saved (" + r.error().text() + ").");
    return os::utf8_of(*path);
}

}  // namespace shell
