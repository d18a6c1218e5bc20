/*
 * Turns the store of applied boosts into JSON text and back, and loads and saves it in the config
 * folder. Writing and reading are a pair: a field put in by saved_json or korv_json must also be
 * taken up by saved_from or korv_from, or it is lost at the next load and save. Parsing is all or
 * nothing, so one bad entry rejects the whole text. load turns that into an empty store, which is
 * why journal_damaged and journal_note look at the file again to tell the user.
 */
#include "app/src/boost/journal.h"

#include <chrono>

#include "app/src/korv_mode/korv_mode.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/json.h"

namespace boost {

namespace {

constexpr std::string_view file_name = "boosts.json";

using os::json::read_bool;
using os::json::read_opt_text;
using os::json::read_text;
using os::json::read_texts;
using os::json::read_unsigned;

// An absent text is written as null, so the key is still present in the file.
json opt_text(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json saved_json(const Saved& s) {
    json j = json::object();
    json orig = json::array();
    for (auto& e : s.orig) orig.push_back(edit_json(e));
    j["orig"] = orig;
    j["power"] = opt_text(s.power);
    j["at"] = s.at;
    j["level"] = s.level;
    j["made"] = opt_text(s.made);
    // Unlike the optional texts, the mark's key is left out altogether when there is none.
    if (s.in_progress) j["in_progress"] = core::ahead::mark_json(*s.in_progress);
    return j;
}

json korv_json(const Korv& k) {
    json j = json::object();
    j["pick"] = k.pick;
    j["did"] = k.did;
    j["on"] = k.on;
    j["picked"] = k.picked;
    j["auto"] = k.auto_;
    j["hotkey"] = k.hotkey;
    j["by_agent"] = k.by_agent;
    if (k.in_progress) j["in_progress"] = core::ahead::mark_json(*k.in_progress);
    return j;
}

// False only when a mark is present but cannot be parsed; a missing or null mark is a normal state
// and leaves out empty.
bool read_mark(const json& o, std::optional<core::ahead::Mark>& out) {
    auto it = o.find("in_progress");
    if (it == o.end() || it->is_null()) return true;
    out = core::ahead::mark_from(*it);
    return out.has_value();
}

std::optional<Saved> saved_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Saved s;
    // A missing "orig" leaves the list empty, but one bad edit rejects the entry, since undoing
    // from a partial list would restore only some places.
    if (auto it = j.find("orig"); it != j.end()) {
        auto edits = edits_from(*it);
        if (!edits) return std::nullopt;
        s.orig = std::move(*edits);
    }
    // The limits keep each number inside its field: "at" may use all 64 bits, "level" must fit in
    // 8, so 256 is refused rather than wrapped to 0.
    if (!read_opt_text(j, "power", s.power) || !read_unsigned(j, "at", s.at, ~0ull) ||
        !read_unsigned(j, "level", s.level, 255) || !read_opt_text(j, "made", s.made) || !read_mark(j, s.in_progress))
        return std::nullopt;
    return s;
}

std::optional<Korv> korv_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Korv k;
    if (!read_texts(j, "pick", k.pick) || !read_texts(j, "did", k.did) || !read_bool(j, "on", k.on) ||
        !read_bool(j, "picked", k.picked) || !read_bool(j, "auto", k.auto_) || !read_text(j, "hotkey", k.hotkey) ||
        !read_bool(j, "by_agent", k.by_agent) || !read_mark(j, k.in_progress))
        return std::nullopt;
    return k;
}

std::filesystem::path folder() { return config::dir(); }

}  // namespace

std::filesystem::path journal_path() { return folder() / file_name; }

std::string journal_text(const Store& s) {
    json j = json::object();
    json boosts = json::object();
    for (auto& [id, saved] : s.boosts) boosts[id] = saved_json(saved);
    j["boosts"] = boosts;
    j["korv"] = korv_json(s.korv);
    return store::pretty(j);
}

std::optional<Store> parse_journal(std::string_view text) {
    // an id given twice under "boosts" is not an error: the later entry wins
    auto j = os::json::read(text, {.may_repeat = [](os::json::Where where, std::string_view) {
                                         // The exemption covers only the ids directly inside
                                         // "boosts"; a key repeated deeper, such as "level" within
                                         // one entry, has a longer path and does not match.
                                         return where.size() == 1 && where[0] == "boosts";
                                     }});
    if (!j || !j->is_object()) return std::nullopt;
    Store s;
    if (auto it = j->find("boosts"); it != j->end()) {
        if (!it->is_object()) return std::nullopt;
        for (auto& [id, v] : it->items()) {
            auto saved = saved_from(v);
            if (!saved) return std::nullopt;
            s.boosts[id] = std::move(*saved);
        }
    }
    if (auto it = j->find("korv"); it != j->end()) {
        auto k = korv_from(*it);
        if (!k) return std::nullopt;
        s.korv = std::move(*k);
    }
    return s;
}

Store load() {
    auto text = store::read(journal_path());
    if (!text) return {};
    return parse_journal(*text).value_or(Store{});
}

bool journal_damaged() {
    auto text = store::read(journal_path());
    return text && !parse_journal(*text);
}

std::expected<void, std::string> save(const Store& s) {
    // Lets store::save judge the file already on disk by the same strict parser that load uses.
    auto readable = [](std::string_view old) { return parse_journal(old).has_value(); };
    if (auto r = store::save(folder(), file_name, journal_text(s), readable); !r) return std::unexpected(r.error().text());
    // Reached only after the save succeeded.
    core::ahead::step("save");
    return {};
}

bool has_marks(const Store& s) {
    if (s.korv.in_progress) return true;
    for (auto& [_, e] : s.boosts)
        if (e.in_progress) return true;
    return false;
}

std::string journal_note() {
    if (journal_damaged())
        return "Korvelin could not read boosts.json, its record of the boosts it applied, so every boost shows as "
               "off. The file is kept aside as a copy before Korvelin saves anything new.";
    std::error_code ec;
    std::string newest;
    // An error while listing ends the loop, and the newest name found so far is still used.
    for (std::filesystem::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        auto name = os::utf8_of(it->path().filename());
        // The names end in Unix seconds, so while the digit count is equal, text order is time
        // order: "bad-1700000100" sorts after "bad-1700000000".
        if (name.starts_with("boosts.json.bad-") && name > newest) newest = name;
    }
    if (newest.empty()) return "";
    return "Korvelin could not read an earlier record of the boosts it applied. It is kept as " + newest +
           " in Korvelin's data folder, and the boosts in it show as off.";
}

std::uint64_t unix_secs(std::uint64_t filetime) {
    constexpr std::uint64_t epoch = 116444736000000000ull;
    // The subtraction is unsigned, so an earlier time would wrap to a huge number. A count
    // 25000000 above the epoch gives 2, as the division drops the half second.
    if (filetime < epoch) return 0;
    return (filetime - epoch) / 10000000ull;
}

std::uint64_t now_secs() {
    auto t = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return t < 0 ? 0 : std::uint64_t(t);
}

std::vector<std::string> korv_picks(const Store& s) { return korv_mode::picks(s); }

}  // namespace boost
