/*
 * Converts the journal between its Store and JSON, reads and writes it on disk, and works out how
 * to put driver profiles back. Writers and readers mirror each other by key name, so a key changed
 * in one has to change in the other. Parsing is all or nothing: one bad known field at any depth
 * makes parse_journal give nothing, and load then starts empty. The message about a damaged file
 * passes from load to take_note through one slot guarded by a mutex.
 */
#include "app/src/gpu/journal.h"

#include <algorithm>
#include <mutex>

#include "app/src/games/catalogue.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/json.h"

namespace gpu {

namespace {

constexpr std::string_view file_name = "gpu.json";

// An absent number is written as null instead of being left out, which keeps it distinct from a
// stored 0.
json opt_number(const std::optional<std::uint32_t>& n) { return n ? json(*n) : json(nullptr); }

json prof_json(const Prof& p) {
    json j = json::object();
    j["name"] = p.name;
    j["created"] = p.created;
    j["orig"] = state_pairs_json(p.orig);
    return j;
}

json rec_json(const Rec& r) {
    json j = json::object();
    json profiles = json::array();
    for (auto& p : r.profiles) profiles.push_back(prof_json(p));
    j["profiles"] = profiles;
    j["vsync"] = opt_number(r.vsync);
    j["cap"] = opt_number(r.cap);
    j["at"] = r.at;
    return j;
}

json opt_rec(const std::optional<Rec>& r) { return r ? rec_json(*r) : json(nullptr); }

json pending_json(const Pending& p) {
    json j = json::object();
    // A missing record becomes null, which read_opt_rec turns back into an empty optional, so "no
    // record" survives a round trip.
    j["before"] = opt_rec(p.before);
    j["after"] = opt_rec(p.after);
    json ops = json::array();
    for (auto& op : p.ops) ops.push_back(op_json(op));
    j["ops"] = ops;
    j["since"] = p.since;
    return j;
}

std::optional<Prof> prof_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Prof p;
    if (!os::json::read_text(j, "name", p.name) || !os::json::read_bool(j, "created", p.created)) return std::nullopt;
    // A missing list leaves the originals empty, but one that cannot be read rejects the profile:
    // with part of the originals lost, a restore would be incomplete.
    if (auto it = j.find("orig"); it != j.end()) {
        auto orig = state_pairs_from(*it);
        if (!orig) return std::nullopt;
        p.orig = std::move(*orig);
    }
    return p;
}

std::optional<Rec> rec_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Rec r;
    if (auto it = j.find("profiles"); it != j.end()) {
        if (!it->is_array()) return std::nullopt;
        for (auto& e : *it) {
            auto p = prof_from(e);
            if (!p) return std::nullopt;
            r.profiles.push_back(std::move(*p));
        }
    }
    // The two settings values are held to 32 bits, while the time may use the full 64.
    if (!os::json::read_opt_unsigned(j, "vsync", r.vsync, 0xFFFFFFFFull) ||
        !os::json::read_opt_unsigned(j, "cap", r.cap, 0xFFFFFFFFull) || !os::json::read_unsigned(j, "at", r.at, ~0ull))
        return std::nullopt;
    return r;
}

// The result says whether the key was acceptable, not whether a record was there: missing and null
// both give true and leave out untouched. False means a value was present but was not a valid
// record.
bool read_opt_rec(const json& o, const char* key, std::optional<Rec>& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    out = rec_from(*it);
    return out.has_value();
}

std::optional<Pending> pending_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Pending p;
    if (!read_opt_rec(j, "before", p.before) || !read_opt_rec(j, "after", p.after) ||
        !os::json::read_unsigned(j, "since", p.since, ~0ull))
        return std::nullopt;
    if (auto it = j.find("ops"); it != j.end()) {
        if (!it->is_array()) return std::nullopt;
        for (auto& e : *it) {
            auto op = op_from(e);
            if (!op) return std::nullopt;
            p.ops.push_back(std::move(*op));
        }
    }
    return p;
}

// Fills a map from a JSON object, with one turning each value into an optional T. A missing key
// counts as an empty map, which "pending" relies on because journal_text leaves it out when
// nothing is pending. On failure out may already hold the entries before the bad one, so the
// caller has to drop it, as parse_journal does.
template <class T, class F>
bool read_map(const json& o, const char* key, std::map<std::string, T>& out, F&& one) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_object()) return false;
    for (auto& [id, v] : it->items()) {
        std::optional<T> x = one(v);
        if (!x) return false;
        out[id] = std::move(*x);
    }
    return true;
}

struct Note {
    std::mutex mu;
    std::optional<std::string> text;
};

Note& note() {
    // Made on first use and deliberately not freed, so the mutex stays usable while other static
    // objects are destroyed at exit.
    static Note* n = new Note;
    return *n;
}

std::filesystem::path folder() { return config::dir(); }

bool has_id(const StatePairs& list, std::uint32_t id) {
    return std::any_of(list.begin(), list.end(), [&](auto& e) { return e.first == id; });
}

}  // namespace

std::filesystem::path journal_path() { return folder() / file_name; }

std::string journal_text(const Store& s) {
    json j = json::object();
    json games = json::object();
    for (auto& [id, r] : s.games) games[id] = rec_json(r);
    j["games"] = games;
    if (!s.pending.empty()) {
        json pending = json::object();
        for (auto& [id, p] : s.pending) pending[id] = pending_json(p);
        j["pending"] = pending;
    }
    return store::pretty(j);
}

std::optional<Store> parse_journal(std::string_view bytes) {
    auto j = os::json::read(bytes);
    if (!j || !j->is_object()) return std::nullopt;
    Store s;
    if (!read_map(*j, "games", s.games, rec_from) || !read_map(*j, "pending", s.pending, pending_from))
        return std::nullopt;
    return s;
}

Store load() {
    auto path = journal_path();
    auto text = store::read(path);
    if (!text) return {};
    if (auto s = parse_journal(*text)) return std::move(*s);
    // The message names the moved file, so it is set only when the move succeeded; otherwise the
    // caller still gets an empty journal, but without a note.
    if (auto aside = store::keep_aside(path)) {
        auto& n = note();
        std::lock_guard lock(n.mu);
        n.text = "Korvelin could not read gpu.json, its record of the NVIDIA profile changes it made, so every game "
                 "shows as off. The file is kept as " +
                 aside->filename().string() + " in Korvelin's data folder.";
    }
    return {};
}

std::optional<std::string> take_note() {
    auto& n = note();
    std::lock_guard lock(n.mu);
    // Reading and clearing happen under one lock, so two callers cannot both receive the same
    // message.
    return std::exchange(n.text, std::nullopt);
}

std::expected<void, std::string> save(const Store& s) {
    // Existing contents are judged by the same parser load uses, so both agree on what counts as
    // damaged.
    auto readable = [](std::string_view old) { return parse_journal(old).has_value(); };
    if (auto r = store::save(folder(), file_name, journal_text(s), readable); !r) return std::unexpected(r.error().text());
    return {};
}

// Earlier originals win because a later one may be a value the program itself wrote. If before
// holds setting 1 as 10 and after holds setting 1 as 20 and setting 2 as 5 for the same profile,
// the result holds 1 as 10 and 2 as 5. The created mark and the time also stay as in before, since
// out starts as its copy.
Rec merged(const std::optional<Rec>& before, const std::optional<Rec>& after) {
    if (!before) return after.value_or(Rec{});
    if (!after) return *before;
    Rec out = *before;
    out.vsync = after->vsync;
    out.cap = after->cap;
    for (auto& p : after->profiles) {
        // Profiles are paired by exact name, letter case included.
        auto it = std::find_if(out.profiles.begin(), out.profiles.end(), [&](const Prof& q) { return q.name == p.name; });
        if (it == out.profiles.end()) {
            out.profiles.push_back(p);
            continue;
        }
        for (auto& e : p.orig)
            if (!has_id(it->orig, e.first)) it->orig.push_back(e);
    }
    return out;
}

std::vector<Op> restore_ops(std::string_view game, const std::vector<Prof>& profiles) {
    std::vector<Op> out;
    for (auto& p : profiles) {
        // Created is tested first: a profile the program made is deleted even if it also lists
        // originals.
        if (p.created)
            out.push_back(Op{Op::Delete{std::string(game), p.name}});
        else if (!p.orig.empty())
            out.push_back(Op{Op::Set{std::string(game), p.name, false, {}, p.orig}});
    }
    return out;
}

std::vector<Op> all_restore_ops(const Store& s) {
    std::vector<Op> out;
    // Pending entries need no look here, because a game's record is already the union of before
    // and after while a change is in progress.
    for (auto& [id, r] : s.games) {
        auto* g = games::find(id);
        // A game that is not in the catalogue gives no operations, but its record stays in the
        // journal.
        if (!g) continue;
        auto ops = restore_ops(g->id, r.profiles);
        out.insert(out.end(), ops.begin(), ops.end());
    }
    return out;
}

std::string own_profile(std::string_view game_name) { return "Korvelin - " + std::string(game_name); }

}  // namespace gpu
