/*
 * Turns a game's id into the settings files present on this computer, each as an account with a
 * name and a path. places gathers the base folders, and locate looks below them for one fixed
 * file, a file in each account's sub-folder, or a file in a Steam library. A path is returned only
 * when is_candidate accepts it, and a base folder that could not be found gives an empty list, not
 * an error. Within one game the account names must differ and stay the same between runs, because
 * games.cpp names the saved copies after them.
 */
#include "app/src/games/locate.h"

#include <algorithm>
#include <initializer_list>

#include "app/src/boost/edit.h"
#include "app/src/text/text.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace games {

namespace {

using sv = std::string_view;

// is_candidate wants a size strictly below this, so 1,048,575 bytes is the most it accepts, the
// same number as largest in games.cpp; change the two together.
constexpr std::uintmax_t candidate_limit = 1'048'576;  // a settings file is below 1 MiB

// An environment variable naming a folder; an empty or relative value would make every path relative to
// whatever folder the program started in, so it counts as not set.
std::optional<fs::path> env_folder(sv name) {
    auto v = os::env(name);
    if (!v || v->empty()) return std::nullopt;
    auto p = os::path_of(*v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

// The folder the system reports comes first, because Documents and Saved Games can be moved out of
// the profile; the default name below USERPROFILE is only the fallback.
std::optional<fs::path> known_or_profile(os::Folder f, sv below_profile) {
    if (auto k = os::known_folder(f); k && k->is_absolute()) return *k;
    if (auto profile = env_folder("USERPROFILE")) return *profile / os::path_of(below_profile);
    return std::nullopt;
}

fs::path join(fs::path base, std::initializer_list<sv> parts) {
    for (auto p : parts) base /= os::path_of(p);
    return base;
}

fs::path join(fs::path base, const std::vector<std::string>& parts) {
    for (auto& p : parts) base /= os::path_of(p);
    return base;
}

// One fixed file as an entry with the given name, when it is a candidate.
std::vector<Account> fixed(const std::optional<fs::path>& base, std::initializer_list<sv> parts, sv name = "local") {
    if (!base) return {};
    auto p = os::case_path(join(*base, parts));
    if (!is_candidate(p)) return {};
    return {{std::string(name), p}};
}

std::vector<Account> scan(const std::optional<fs::path>& base, std::initializer_list<sv> dir,
                          const std::vector<std::string>& rel, std::size_t min_len, bool digits_only) {
    if (!base) return {};
    return subfolders(os::case_path(join(*base, dir)), rel, min_len, digits_only);
}

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

Places places() {
    Places p;
    p.documents = known_or_profile(os::Folder::documents, "Documents");
    p.saved_games = known_or_profile(os::Folder::saved_games, "Saved Games");
    p.local_app_data = env_folder("LOCALAPPDATA");
    p.app_data = env_folder("APPDATA");
    p.steam = steam_path();
    return p;
}

std::vector<Account> locate(std::string_view id) { return locate(id, places()); }

// A sub-folder userdata\12345 gives the account 12345, whose saved copy games.cpp calls 12345.txt.
// Renaming "local", "steam" or "settings" here would therefore keep revert from finding copies
// made earlier. An unknown id gives an empty list, like a game with no settings file.
std::vector<Account> locate(std::string_view id, const Places& at) {
    if (id == "r6") return scan(at.documents, {"My Games", "Rainbow Six - Siege"}, {"GameSettings.ini"}, 2, false);
    // The minimum of 1 does not let a folder named 0 through, since account_name_ok asks for two
    // characters in any case.
    if (id == "cs2") return scan(at.steam, {"userdata"}, {"730", "local", "cfg", "cs2_video.txt"}, 1, true);
    if (id == "bf6") {
        auto out = fixed(at.documents, {"Battlefield 6", "settings", "PROFSAVE_profile"}, "settings");
        auto accounts = scan(at.documents, {"Battlefield 6", "settings"}, {"PROFSAVE_profile"}, 2, false);
        // a sub-folder called settings (in any letter case) would share the direct file's saved copy
        std::erase_if(accounts, [](const Account& a) { return os::iequals_ascii(a.name, "settings"); });
        out.insert(out.end(), accounts.begin(), accounts.end());
        return out;
    }
    if (id == "apex") return fixed(at.saved_games, {"Respawn", "Apex", "local", "videoconfig.txt"});
    if (id == "pubg")
        return fixed(at.local_app_data, {"TslGame", "Saved", "Config", "WindowsNoEditor", "GameUserSettings.ini"});
    if (id == "dota2") return in_steam_libraries({"dota 2 beta", "game", "dota", "cfg", "video.txt"}, at.steam);
    if (id == "rivals") return fixed(at.local_app_data, {"Marvel", "Saved", "Config", "Windows", "GameUserSettings.ini"});
    if (id == "tarkov") {
        auto out = fixed(at.app_data, {"Battlestate Games", "Escape from Tarkov", "Settings", "Graphics.ini"});
        // The other spelling of the folder is tried only when the first has no file: both would be
        // called "local" and so share one saved copy.
        if (out.empty()) out = fixed(at.app_data, {"Battlestate Games", "EscapeFromTarkov", "Settings", "Graphics.ini"});
        return out;
    }
    // The minimum of 8 leaves out a folder named Windows (7 letters); a longer name still needs
    // Windows\GameUserSettings.ini below it to count.
    if (id == "valorant")
        return scan(at.local_app_data, {"VALORANT", "Saved", "Config"}, {"Windows", "GameUserSettings.ini"}, 8, false);
    if (id == "fortnite")
        return fixed(at.local_app_data, {"FortniteGame", "Saved", "Config", "WindowsClient", "GameUserSettings.ini"});
    if (id == "deadlock") return in_steam_libraries({"Deadlock", "game", "citadel", "cfg", "video.txt"}, at.steam);
    if (id == "overwatch") return fixed(at.documents, {"Overwatch", "Settings", "Settings_v0.ini"});
    if (id == "thefinals")
        return fixed(at.local_app_data, {"Discovery", "Saved", "Config", "WindowsClient", "GameUserSettings.ini"});
    if (id == "warthunder") {
        auto out = in_steam_libraries({"War Thunder", "config.blk"}, at.steam);
        // With the game both in a Steam library and here, only the Steam file is returned, so only
        // that one is lowered.
        if (out.empty()) out = fixed(at.local_app_data, {"WarThunder", "config.blk"});
        return out;
    }
    if (id == "arcraiders")
        return fixed(at.local_app_data, {"PioneerGame", "Saved", "Config", "WindowsClient", "GameUserSettings.ini"});
    if (id == "rocketleague")
        return fixed(at.documents, {"My Games", "Rocket League", "TAGame", "Config", "TASystemSettings.ini"});
    return {};
}

// The length is counted in bytes, from 2 to 80 whatever min_len says. Dots, spaces, path
// separators and non-ASCII letters fail, as the name becomes part of a file name.
bool account_name_ok(std::string_view name, std::size_t min_len, bool digits_only) {
    if (name.size() < 2 || name.size() > 80 || name.size() < min_len) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) {
        if (digits_only) return c >= '0' && c <= '9';
        return ascii_alnum(c) || c == '-' || c == '_';
    });
}

// Folders are listed in no fixed order, so sorting comes first and makes the removal below keep
// the same entry every time. Of ABC and abc, ABC sorts first and stays; abc is dropped, because on
// Windows their saved copies would be one file.
void sort_accounts(std::vector<Account>& list) {
    std::sort(list.begin(), list.end(), [](const Account& a, const Account& b) {
        if (a.name != b.name) return a.name < b.name;  // std::string compares unsigned bytes
        return std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end());
    });
    std::vector<std::string> seen;
    std::erase_if(list, [&](const Account& a) {
        auto folded = os::ascii_lower(a.name);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) return true;
        seen.push_back(std::move(folded));
        return false;
    });
}

std::vector<Account> subfolders(const fs::path& dir, const std::vector<std::string>& rel, std::size_t min_len,
                                bool digits_only) {
    std::vector<Account> out;
    std::error_code ec;
    // A missing folder ends the loop at once, and an error part way ends it with the accounts
    // found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name;
        try {
            name = os::utf8_of(it->path().filename());
        } catch (const std::exception&) {
            continue;  // a name that is not valid Unicode
        }
        if (!account_name_ok(name, min_len, digits_only)) continue;
        auto p = os::case_path(join(it->path(), rel));
        // Plain files are not filtered out earlier: PROFSAVE_profile passes the name check as an
        // entry of its own folder, but nothing can exist below a file, so it fails here.
        if (is_candidate(p)) out.push_back({std::move(name), std::move(p)});
    }
    sort_accounts(out);
    return out;
}

// Backslashes make the value comparable with the library list: c:/steam becomes c:\steam, which
// library_texts matches, ignoring case, with an entry for C:\Steam.
std::optional<std::string> steam_text(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    auto s = *value;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::optional<fs::path> steam_path() {
    boost::Edit place;
    place.lm = false;
    place.path = "Software\\Valve\\Steam";
    place.name = "SteamPath";
    auto v = boost::read_val(place);
    auto text = steam_text(v && v->is_s() ? std::optional<std::string>(v->s()) : std::nullopt);
    if (!text) return std::nullopt;
    return os::from_windows(*text);
}

std::vector<std::string> library_texts(std::string_view steam, std::string_view vdf) {
    // The Steam folder is put in first only so that the duplicate check sees it; it is taken out
    // again before returning.
    std::vector<std::string> out{std::string(steam)};
    std::size_t at = 0;
    while (at <= vdf.size()) {
        auto nl = vdf.find('\n', at);
        auto line = vdf.substr(at, nl == sv::npos ? sv::npos : nl - at);
        at = nl == sv::npos ? vdf.size() + 1 : nl + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        auto t = text::trim(line);
        if (!sv(t).starts_with("\"path\"")) continue;
        auto value = text::trim(sv(t).substr(6));
        sv v = value;
        while (v.starts_with('"')) v.remove_prefix(1);
        while (v.ends_with('"')) v.remove_suffix(1);
        std::string lib(v);
        // The file doubles its backslashes: the line "path" "D:\\Games" has lost its key and
        // quotes by now, and D:\\Games becomes D:\Games.
        text::replace_all(lib, "\\\\", "\\");
        if (lib.empty()) continue;
        bool known = std::any_of(out.begin(), out.end(), [&](const std::string& o) { return os::iequals_ascii(o, lib); });
        if (!known) out.push_back(std::move(lib));
    }
    out.erase(out.begin());
    return out;
}

std::vector<Account> in_steam_libraries(const std::vector<std::string>& rel) {
    return in_steam_libraries(rel, steam_path());
}

std::vector<Account> in_steam_libraries(const std::vector<std::string>& rel, const std::optional<fs::path>& steam) {
    if (!steam) return {};
    std::vector<fs::path> libraries{*steam};
    auto vdf = os::read_file(os::case_path(*steam / "steamapps" / "libraryfolders.vdf"));
    if (vdf && text::is_utf8(*vdf)) {
        // the Steam folder's own entry is compared as the folder's path
        for (auto& lib : library_texts(os::utf8_of(*steam), *vdf))
            if (auto p = os::from_windows(lib); p && *p != *steam) libraries.push_back(*p);
    }
    // The first library holding the file wins, with Steam's own folder ahead of the listed ones.
    // If the list cannot be read or is not UTF-8, that folder is the only one searched.
    for (auto& lib : libraries) {
        auto p = os::case_path(join(lib / "steamapps" / "common", rel));
        if (is_candidate(p)) return {{"steam", p}};
    }
    return {};
}

bool is_candidate(const fs::path& path) {
    std::error_code ec;
    // status follows links, so a link to a small file passes here and is refused later by
    // settings_file_refusal in games.cpp; a link to nothing counts as missing.
    auto st = fs::status(path, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
    auto size = fs::file_size(path, ec);
    return !ec && size < candidate_limit;
}

}  // namespace games
