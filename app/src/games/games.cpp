#include "app/src/games/games.h"

#include <algorithm>

#include "app/src/diag/processes.h"
#include "app/src/games/catalogue.h"
#include "app/src/games/fmt.h"
#include "app/src/games/locate.h"
#include "app/src/text/text.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/files.h"
#include "platform/os/installer_files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/os/walk.h"

namespace games {

namespace {

using sv = std::string_view;
using Fail = std::unexpected<std::string>;

// Settings files are below 1 MiB (see is_candidate), and so is every copy Korvelin makes of one.
constexpr std::uint64_t largest = 1'048'575;

std::string display_name(sv id) {
    auto* g = find(id);
    return g ? std::string(g->name) : std::string(id);
}

// What stands at a path, seen as the entry itself (a link is a link, not what it points to).
enum class Entry { missing, file, read_only, link, folder };

os::Result<std::pair<Entry, std::uint64_t>> entry_at(const fs::path& p) {
    auto e = os::walk::info(p);
    if (!e) {
        if (os::not_found(e.error())) return std::pair{Entry::missing, std::uint64_t(0)};
        return std::unexpected(e.error());
    }
    auto a = e->attributes;
    if (a & os::walk::REPARSE_POINT) return std::pair{Entry::link, e->size};
    if (a & os::walk::DIRECTORY) return std::pair{Entry::folder, e->size};
    return std::pair{(a & os::walk::READONLY) ? Entry::read_only : Entry::file, e->size};
}

// Text a settings format can be: UTF-8 without NUL bytes (a UTF-16 file without a byte-order mark is
// valid UTF-8 byte by byte, but full of NULs).
bool is_settings_text(sv bytes) { return text::is_utf8(bytes) && bytes.find('\0') == sv::npos; }

std::string unknown_format(const std::string& name) {
    return name + "'s settings file is in a format Korvelin does not know, so nothing was changed.";
}

// `done`: "nothing was changed" or "nothing was put back"
std::string damaged_copy(const std::string& name, const fs::path& copy, sv done) {
    return "Korvelin's saved copy of " + name + "'s settings (" + os::utf8_of(copy) + ") is damaged, so " +
           std::string(done) + ".";
}

// The settings file itself must be a plain file Windows lets Korvelin replace.
std::optional<std::string> settings_file_refusal(const Account& a, const std::string& name, sv done) {
    auto e = entry_at(a.path);
    if (!e) return e.error().text();
    switch (e->first) {
        case Entry::link:
            return name + "'s settings file " + os::utf8_of(a.path) + " is a link to a file somewhere else, so " +
                   std::string(done) + ".";
        case Entry::read_only:
            return name + "'s settings file " + os::utf8_of(a.path) + " is read-only, so " + std::string(done) +
                   ". Clear Read-only in the file's properties, then try again.";
        case Entry::folder:
        case Entry::missing: return name + "'s settings were not found. Open the game once, then try again.";
        case Entry::file: break;
    }
    if (e->second > largest)
        return name + "'s settings file " + os::utf8_of(a.path) + " is larger than a settings file can be, so " +
               std::string(done) + ".";
    return std::nullopt;
}

// The temporary file beside the settings file is overwritten; a folder or link there is not.
std::optional<std::string> temp_refusal(const fs::path& tmp, const std::string& name, sv done) {
    auto e = entry_at(tmp);
    if (!e) return e.error().text();
    if (e->first == Entry::folder || e->first == Entry::link)
        return "Korvelin could not write " + name + "'s settings, because " + os::utf8_of(tmp) +
               " is in the way (a folder or a link stands there), so " + std::string(done) + ".";
    return std::nullopt;
}

// The saved copy: nothing when there is none; the bytes when it is a plain file Korvelin can have made
// (below 1 MiB, settings text); a sentence otherwise. Only a missing copy counts as none: one that
// exists but cannot be read is an error, never "nothing to put back".
std::expected<std::optional<std::string>, std::string> read_copy(const fs::path& copy, const std::string& name,
                                                                 sv done) {
    auto e = entry_at(copy);
    if (!e) return Fail(e.error().text());
    if (e->first == Entry::missing) return std::optional<std::string>();
    if (e->first == Entry::folder || e->first == Entry::link || e->second > largest)
        return Fail(damaged_copy(name, copy, done));
    auto bytes = os::read_file(copy);
    if (!bytes) return Fail(bytes.error().text());
    if (bytes->size() > largest || !is_settings_text(*bytes)) return Fail(damaged_copy(name, copy, done));
    return std::optional<std::string>(std::move(*bytes));
}

// Writes the bytes over the settings file through its temporary file and checks that they arrived.
std::optional<std::string> replace_settings(const fs::path& path, const fs::path& tmp, sv bytes,
                                            const std::string& name) {
    if (auto w = os::write_file(tmp, bytes); !w) return w.error().text();
    if (auto m = os::move_replace(tmp, path); !m) {
        (void)os::remove_file(tmp);
        return m.error().text();
    }
    auto back = os::read_file(path);
    if (!back) return back.error().text();
    if (*back != bytes) return "Windows did not keep the change to " + name + "'s settings file.";
    return std::nullopt;
}

std::string copy_name(const Account& a, sv id) { return a.name + "." + backup_ext(id); }

// The level file: "1" or "2"; a missing, unreadable or other value counts as 2.
std::uint8_t read_level(const fs::path& dir) {
    auto t = store::read(dir / "level");
    if (!t) return 2;
    auto s = text::trim(*t);
    sv v = s;
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || v.size() > 3) return 2;
    unsigned n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return 2;
        n = n * 10 + unsigned(c - '0');
    }
    return (n == 1 || n == 2) ? std::uint8_t(n) : 2;
}

}  // namespace

fs::path originals_dir(std::string_view id) { return config::dir() / os::path_of(std::string(id) + "-originals"); }

std::string backup_ext(std::string_view id) {
    if (id == "cs2" || id == "apex") return "txt";
    if (id == "valorant" || id == "fortnite") return "ini";
    return "orig";
}

fs::path temp_path(const fs::path& settings_file) {
    auto p = settings_file;
    if (p.has_extension())
        p.replace_extension("korvelin");
    else
        p += ".korvelin";
    return p;
}

bool is_running(std::string_view id) {
    auto* g = find(id);
    if (!g) return false;
    std::vector<std::string> names;
    for (auto e : g->exes) names.push_back(os::ascii_lower(e));
    auto found = diag::find_processes(names);
    return found && !found->empty();
}

namespace {

// The state, with whether the game runs already known.
GameState state_with(std::string_view id, bool running) {
    GameState s;
    if (!fmt::find(id)) return s;
    auto accounts = locate(id);
    s.accounts = accounts.size();
    s.found = s.accounts > 0;
    s.running = running;
    auto dir = originals_dir(id);
    for (auto& a : accounts) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(dir / copy_name(a, id), ec))) {
            s.applied = true;
            s.level = read_level(dir);
            break;
        }
    }
    return s;
}

// The states of all 16 games from one look at the running programs.
std::vector<GameState> all_states() {
    std::vector<std::string> names;
    for (auto& row : fmt::all())
        for (auto e : find(row.id)->exes) names.push_back(os::ascii_lower(e));
    auto found = diag::find_processes(names);
    std::vector<GameState> out;
    for (auto& row : fmt::all()) {
        bool running = false;
        for (auto e : find(row.id)->exes)
            running = running || (found && std::find(found->begin(), found->end(), os::ascii_lower(e)) != found->end());
        out.push_back(state_with(row.id, running));
    }
    return out;
}

}  // namespace

GameState state(std::string_view id) { return state_with(id, is_running(id)); }

Outcome apply(std::string_view id, std::optional<std::uint8_t> level_arg) {
    auto* row = fmt::find(id);
    if (!row) return Fail("Unknown game");
    auto level = level_arg.value_or(1);
    if (level != 1 && level != 2) return Fail("Unknown level");
    auto name = display_name(id);
    const sv done = "nothing was changed";
    Lock lock;
    if (is_running(id)) return Fail("Close " + name + " first. It saves its own settings when it closes and would undo this.");
    auto accounts = locate(id);
    if (accounts.empty()) return Fail(name + "'s settings were not found. Open the game once, then try again.");
    auto dir = originals_dir(id);

    // Everything is checked before anything changes.
    struct Plan {
        const Account* account;
        std::string current;             // the settings file's bytes now
        std::optional<std::string> copy;  // the saved copy, when one exists already
        fs::path copy_path, tmp;
    };
    std::vector<Plan> plans;
    for (auto& a : accounts) {
        if (auto why = settings_file_refusal(a, name, done)) return Fail(*why);
        auto current = os::read_file(a.path);
        if (!current) return Fail(current.error().text());
        Plan p{&a, std::move(*current), std::nullopt, dir / copy_name(a, id), temp_path(a.path)};
        auto copy = read_copy(p.copy_path, name, done);
        if (!copy) return Fail(copy.error());
        p.copy = std::move(*copy);
        // a file Korvelin cannot read as text is refused before a copy of it is made
        if (!p.copy && (p.current.size() > largest || !is_settings_text(p.current))) return Fail(unknown_format(name));
        if (auto why = temp_refusal(p.tmp, name, done)) return Fail(*why);
        plans.push_back(std::move(p));
    }
    if (auto d = os::create_dirs(dir); !d) return Fail(d.error().text());

    // What this call changed, so that a failure part way leaves everything as it was.
    std::vector<fs::path> made;
    std::vector<const Plan*> rewritten;
    auto undo = [&](std::string why) {
        for (auto it = rewritten.rbegin(); it != rewritten.rend(); ++it)
            (void)replace_settings((*it)->account->path, (*it)->tmp, (*it)->current, name);
        for (auto& c : made) (void)os::remove_file(c);
        return Fail(std::move(why));
    };
    for (auto& p : plans) {
        if (!p.copy) {
            // write-ahead: the untouched bytes are on disk, whole, before the file changes
            if (auto w = store::save(dir, os::utf8_of(p.copy_path.filename()), p.current); !w)
                return undo(w.error().text());
            made.push_back(p.copy_path);
            auto back = os::read_file(p.copy_path);
            if (!back || *back != p.current)
                return undo("Windows did not keep Korvelin's saved copy of " + name + "'s settings, so " +
                            std::string(done) + ".");
            p.copy = p.current;
        }
        auto patched = fmt::patch(*row, level, *p.copy);
        if (patched == p.current) continue;
        rewritten.push_back(&p);
        if (auto why = replace_settings(p.account->path, p.tmp, patched, name)) return undo(*why);
    }
    if (auto w = store::save(dir, "level", std::to_string(level)); !w) return undo(w.error().text());
    return state(id);
}

Outcome revert(std::string_view id) {
    if (!fmt::find(id)) return Fail("Unknown game");
    auto name = display_name(id);
    const sv done = "nothing was put back";
    Lock lock;
    if (is_running(id)) return Fail("Close " + name + " first, then put your settings back.");
    auto accounts = locate(id);
    auto dir = originals_dir(id);

    struct Back {
        const Account* account;
        std::string bytes;
        fs::path copy_path, tmp;
    };
    std::vector<Back> backs;
    for (auto& a : accounts) {
        auto copy_path = dir / copy_name(a, id);
        auto copy = read_copy(copy_path, name, done);
        if (!copy) return Fail(copy.error());
        if (!*copy) continue;
        if (auto why = settings_file_refusal(a, name, done)) return Fail(*why);
        auto tmp = temp_path(a.path);
        if (auto why = temp_refusal(tmp, name, done)) return Fail(*why);
        backs.push_back({&a, std::move(**copy), std::move(copy_path), std::move(tmp)});
    }
    std::size_t restored = 0;
    for (auto& b : backs) {
        // a failure stops here; the accounts put back before stay put back, and this one keeps its copy
        if (auto why = replace_settings(b.account->path, b.tmp, b.bytes, name)) return Fail(*why);
        (void)os::remove_file(b.copy_path);
        ++restored;
    }
    (void)os::remove_file(dir / "level");
    if (restored == 0) return Fail("There is nothing to put back. Your settings are already your own.");
    return state(id);
}

std::vector<std::string> applied() {
    std::vector<std::string> out;
    auto states = all_states();
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].applied) out.emplace_back(fmt::all()[i].id);
    return out;
}

std::vector<GameCard> cards() {
    std::vector<GameCard> out;
    auto states = all_states();
    for (std::size_t i = 0; i < states.size(); ++i) {
        auto& row = fmt::all()[i];
        auto& s = states[i];
        GameCard c;
        c.id = row.id;
        c.name = display_name(row.id);
        c.what = row.what;
        c.keep = row.keep;
        c.note = row.note;
        for (auto& lv : row.levels) c.levels.push_back({std::string(lv.name), std::string(lv.what)});
        c.found = s.found;
        c.accounts = s.accounts;
        c.applied = s.applied;
        c.running = s.running;
        c.level = s.level == 0 ? 1 : s.level;
        out.push_back(std::move(c));
    }
    return out;
}

json state_json(const GameState& s) {
    json j = json::object();
    j["found"] = s.found;
    j["accounts"] = s.accounts;
    j["applied"] = s.applied;
    j["running"] = s.running;
    j["level"] = s.level;
    return j;
}

json card_json(const GameCard& c) {
    json levels = json::array();
    for (auto& l : c.levels) levels.push_back(json{{"name", l.name}, {"what", l.what}});
    json j = json::object();
    j["id"] = c.id;
    j["name"] = c.name;
    j["what"] = c.what;
    j["keep"] = c.keep;
    j["note"] = c.note;
    j["levels"] = levels;
    j["found"] = c.found;
    j["accounts"] = c.accounts;
    j["applied"] = c.applied;
    j["running"] = c.running;
    j["level"] = c.level;
    return j;
}

json cards_json() {
    json out = json::array();
    for (auto& c : cards()) out.push_back(card_json(c));
    return out;
}

}  // namespace games
