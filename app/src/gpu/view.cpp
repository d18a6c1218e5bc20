/*
 * Gathers what the per-game screen shows and turns it into JSON. view reads the card, screen,
 * journal, Steam libraries and driver once, then fills a row for each catalogue game from those
 * shared results. The helpers find a game's Reflex value in its settings files and judge from
 * folders or Steam manifests whether it is installed. What cannot be read becomes an empty
 * optional or a sentence in the row, so one unreadable game file does not stop the rest.
 */
#include "app/src/gpu/view.h"

#include <algorithm>

#include "app/src/boost/edit.h"
#include "app/src/gpu/change.h"
#include "app/src/games/locate.h"
#include "app/src/text/text.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace gpu {

namespace {

constexpr std::uintmax_t max_text_bytes = 1'048'576;
constexpr std::size_t max_libraries = 16;

// Lines split at line feeds, one carriage return before each removed.
template <class F>
void each_line(std::string_view text, F&& fn) {
    // The <= lets an empty text give one empty line and a text ending in a line feed give a last
    // empty one. The step to end + 1 after the final line ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(at, end - at);
        // The carriage return goes only when a line feed follows, so a last line without one keeps
        // it.
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        // A callback stops the walk by returning true.
        if (fn(line)) return;
        at = end + 1;
    }
}

// The pieces alternate between outside and inside the quotes, so odd indexes hold quoted text. For
// "path" "D:" they are an empty piece, path, a blank, D: and an empty piece. They are views into
// line and must not outlive it.
std::vector<std::string_view> split_quotes(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        auto q = line.find('"', at);
        out.push_back(line.substr(at, q == std::string_view::npos ? std::string_view::npos : q - at));
        if (q == std::string_view::npos) return out;
        at = q + 1;
    }
}

// A whole number from 0 to 255, one "+" allowed first.
std::optional<std::uint8_t> small_number(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    // At most three digits means n stays at 999 or less and cannot overflow.
    if (s.empty() || s.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > 255) return std::nullopt;
    // Larger numbers are folded into 2, because reflex_row tells apart just 0, 1 and more: "3" and
    // "255" both give 2, while "256" was already refused above.
    return std::uint8_t(std::min(n, 2u));
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // An empty folder gets no separator, and a folder that already ends in a backslash gets no
    // second one.
    if (!out.empty() && !out.ends_with('\\')) out += '\\';
    return out + std::string(name);
}

bool exists(const std::optional<fs::path>& p) {
    // With the error code, a path that cannot be checked counts as absent and does not throw.
    std::error_code ec;
    return p && fs::exists(*p, ec);
}

std::optional<fs::path> env_path(std::string_view var, std::initializer_list<std::string_view> parts) {
    auto v = os::env(var);
    // An unset variable gives no path, which exists then reads as not there.
    if (!v) return std::nullopt;
    fs::path p = os::path_of(*v);
    for (auto part : parts) p /= os::path_of(part);
    return p;
}

// The game seems installed: its own folder where it keeps one, else its Steam manifest.
bool probe(const games::Game& g, const std::vector<std::string>& libraries) {
    auto id = g.id;
    auto local = [&](std::string_view folder) { return exists(env_path("LOCALAPPDATA", {folder})); };
    auto documents = [&](std::string_view folder) {
        // the known Documents folder first (it may be moved elsewhere), then the one in the user's profile
        if (auto d = os::known_folder(os::Folder::documents); d && exists(*d / os::path_of(folder))) return true;
        return exists(env_path("USERPROFILE", {"Documents", folder}));
    };
    // For the games from here down to tarkov the folder decides alone, and the Steam manifest is
    // not asked.
    if (id == "valorant") return local("VALORANT");
    if (id == "fortnite") return local("FortniteGame");
    if (id == "rivals") return local("Marvel");
    if (id == "thefinals") return local("Discovery");
    if (id == "overwatch") return documents("Overwatch");
    if (id == "cod") return documents("Call of Duty");
    if (id == "lol") return exists(env_path("ProgramData", {"Riot Games", "Metadata", "league_of_legends.live"}));
    if (id == "tarkov") return exists(env_path("APPDATA", {"Battlestate Games"}));
    // For this game a missing folder settles nothing, so the search goes on to the Steam manifest.
    if (id == "apex" && exists(env_path("USERPROFILE", {"Saved Games", "Respawn", "Apex"}))) return true;
    return steam_installed(g.steam_app, libraries);
}

// The settings files that may hold the game's Reflex setting.
std::vector<fs::path> reflex_files(const games::Game& g) {
    if (g.id == "cs2" || g.id == "fortnite") {
        std::vector<fs::path> out;
        for (auto& a : games::locate(g.id)) out.push_back(a.path);
        return out;
    }
    if (g.id == "rivals")
        if (auto p = env_path("LOCALAPPDATA", {"Marvel", "Saved", "Config", "Windows", "GameUserSettings.ini"}))
            return {*p};
    // An empty list leaves reflex_setting without a value, and the row then says that the setting
    // cannot be read.
    return {};
}

std::string_view reflex_menu(std::string_view id) {
    if (id == "cs2") return "Settings, Video, Advanced Video, NVIDIA Reflex Low Latency";
    if (id == "apex") return "Settings, Video, NVIDIA Reflex";
    if (id == "valorant") return "Settings, Video, Graphics Quality, NVIDIA Reflex Low Latency";
    if (id == "overwatch") return "Options, Video, Graphics Quality, NVIDIA Reflex";
    return "the game's video or graphics settings, under NVIDIA Reflex Low Latency";
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

nlohmann::ordered_json opt(const std::optional<std::uint32_t>& v) {
    // A missing number is written as null, so the key is still present in the JSON.
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::optional<std::string> read_text(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    // The size is tested before reading, to avoid loading a huge file, and again on the bytes
    // read, because the file may have grown in between.
    if (ec || size > max_text_bytes) return std::nullopt;
    auto bytes = os::read_file(path);
    if (!bytes || bytes->size() > max_text_bytes) return std::nullopt;
    // The lossy conversion means that broken bytes do not make the file unreadable.
    return text::lossy(*bytes);
}

std::optional<std::string> line_value(std::string_view text, std::string_view key) {
    std::optional<std::string> out;
    each_line(text, [&](std::string_view line) {
        // The split is at the first equals sign, so "a=b=c" gives the key a and the value "b=c".
        // The first line with the key wins, its letter case is ignored, and a key with nothing
        // after the sign gives an empty string, not nothing.
        auto eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        if (!os::iequals_ascii(text::trim(line.substr(0, eq)), key)) return false;
        out = text::trim(line.substr(eq + 1));
        return true;
    });
    return out;
}

std::optional<std::uint8_t> reflex_value(std::string_view game, std::string_view text) {
    if (game == "fortnite") {
        auto v = line_value(text, "LatencyTweak2");
        return v ? small_number(*v) : std::nullopt;
    }
    if (game == "rivals") {
        auto v = line_value(text, "bNvidiaReflex");
        if (!v) return std::nullopt;
        // Once the key is there, a value other than "true" counts as off, including an empty one.
        return std::uint8_t(os::iequals_ascii(*v, "true") ? 1 : 0);
    }
    if (game != "cs2") return std::nullopt;
    std::optional<std::uint8_t> out;
    each_line(text, [&](std::string_view line) {
        auto pieces = split_quotes(line);
        auto filled = [](std::string_view p) { return !text::trim(p).empty(); };
        // Blank pieces are skipped to reach the key and then its value. The line
        // "setting.r_low_latency" "1" splits into an empty piece, the key, a blank, 1 and an empty
        // piece, so value lands on 1.
        auto key = std::find_if(pieces.begin(), pieces.end(), filled);
        if (key == pieces.end() || *key != "setting.r_low_latency") return false;
        auto value = std::find_if(key + 1, pieces.end(), filled);
        if (value == pieces.end()) return false;
        out = small_number(text::trim(*value));
        // If the value does not read as a number, the search goes on to later lines.
        return out.has_value();
    });
    return out;
}

std::optional<std::uint8_t> reflex_setting(std::string_view game, const std::vector<fs::path>& files) {
    std::optional<std::uint8_t> lowest;
    for (auto& f : files) {
        auto t = read_text(f);
        if (!t) continue;
        // The lowest value over the files wins: with 2 in one and 0 in another the answer is 0, so
        // one copy with Reflex off is enough to show it as off. Files that cannot be read are
        // passed over.
        if (auto v = reflex_value(game, *t); v && (!lowest || *v < *lowest)) lowest = v;
    }
    return lowest;
}

std::vector<std::string> library_folders(std::string_view steam_path, std::optional<std::string_view> vdf) {
    // Steam's own folder comes first, so there is a place to look even without the vdf text.
    std::vector<std::string> out{join(steam_path, "steamapps")};
    if (vdf)
        each_line(*vdf, [&](std::string_view line) {
            auto p = split_quotes(line);
            // A line holding "path" and a quoted folder has the folder at index 3; the size test
            // keeps that index in range.
            if (p.size() >= 4 && p[1] == "path") {
                std::string folder(p[3]);
                // The file writes backslashes doubled, so D:\\Games becomes D:\Games before
                // steamapps is added.
                text::replace_all(folder, "\\\\", "\\");
                out.push_back(join(folder, "steamapps"));
            }
            // Stops reading once the list, Steam's own folder included, has reached the limit.
            return out.size() >= max_libraries;
        });
    if (out.size() > max_libraries) out.resize(max_libraries);
    return out;
}

std::vector<std::string> steam_libraries() {
    auto v = boost::read_val(boost::hkcu("Software\\Valve\\Steam", "SteamPath", {}));
    if (!v || !v->is_s()) return {};
    std::string steam = v->s();
    // join looks for a backslash at the end of a folder, so forward slashes are turned round
    // first.
    std::replace(steam.begin(), steam.end(), '/', '\\');
    std::optional<std::string> vdf;
    // When the file cannot be read, vdf stays empty and library_folders answers with Steam's own
    // folder alone.
    if (auto p = os::from_windows(join(join(steam, "steamapps"), "libraryfolders.vdf"))) vdf = read_text(*p);
    return library_folders(steam, vdf ? std::optional<std::string_view>(*vdf) : std::nullopt);
}

bool steam_installed(std::optional<std::uint32_t> app, const std::vector<std::string>& folders) {
    // A game without a Steam id cannot be found this way and counts as not installed.
    if (!app) return false;
    for (auto& f : folders) {
        std::error_code ec;
        auto p = os::from_windows(join(f, "appmanifest_" + std::to_string(*app) + ".acf"));
        if (p && fs::is_regular_file(*p, ec)) return true;
    }
    return false;
}

Rx reflex_row(const games::Game& g, bool nvidia, std::optional<std::uint8_t> value, bool has_file) {
    if (!g.reflex)
        return {"none", "This game has no Reflex",
                "The per-game profile uses Ultra low latency instead, which is the next best thing."};
    std::string tip = nvidia ? "Turn it on in " + std::string(reflex_menu(g.id)) +
                                   ". Pick On + Boost: it keeps your graphics card at full clocks too."
                             : "Reflex only works on NVIDIA cards. On AMD, use Anti-Lag 2 in games that offer it.";
    // has_file changes only the wording here: a file without a readable value, or no file to look
    // at.
    if (!value)
        return {"unknown", has_file ? "Reflex setting not found" : "Korvelin cannot read this game's Reflex setting", tip};
    if (*value == 0) return {"off", "Reflex is off", tip};
    if (*value == 1)
        return {"on", "Reflex is on",
                nvidia && g.id != "rivals" ? "On + Boost can lower delay a little more when your graphics card is the limit."
                                           : ""};
    return {"on", "Reflex is on, with Boost", ""};
}

std::vector<Guide> guides(std::string_view vendor) {
    if (vendor == "amd")
        return {
            {"amd-lag", "Radeon Anti-Lag",
             "Keeps fewer frames waiting in line, so your clicks show sooner. Anti-Lag 2, in games that offer it, works "
             "like NVIDIA Reflex.",
             {"Open AMD Software: Adrenalin Edition.", "Go to Gaming, then Graphics.", "Turn on Radeon Anti-Lag.",
              "In games with Anti-Lag 2 (CS2, Fortnite, Marvel Rivals and more), turn it on in the game's own settings "
              "instead."}},
            {"amd-chill", "Radeon Chill and Boost off",
             "Chill lowers your frame rate when you move less, and Boost lowers the resolution while you move. Both save "
             "power, but they make aim feel uneven.",
             {"In AMD Software, go to Gaming, then Graphics.", "Turn off Radeon Chill.", "Turn off Radeon Boost."}},
            {"amd-vsync", "Wait for Vertical Refresh off",
             "This is AMD's VSync. Off gives the lowest delay. With FreeSync, cap your frame rate a little under your "
             "refresh rate instead.",
             {"In AMD Software, go to Gaming, then Graphics.",
              "Set Wait for Vertical Refresh to Off, unless application specifies.",
              "Turn off Enhanced Sync if it is on."}},
            {"amd-free", "FreeSync on", "Lets your screen wait for each frame, so there is no tearing and no VSync delay.",
             {"In AMD Software, go to Gaming, then Display.", "Turn on AMD FreeSync for your main screen.",
              "Then cap your frame rate 3 below your refresh rate, for example with Radeon Chill's min and max both set "
              "to that number, or in the game."}},
            {"amd-shader", "Shader cache on",
             "Keeps the effects games already built, so they do not stutter building them again.",
             {"In AMD Software, go to Gaming, then Graphics, then Advanced.", "Leave Shader Cache on AMD optimized.",
              "Only use Reset Shader Cache if a game shows graphics glitches after a driver update."}},
        };
    if (vendor == "intel")
        return {
            {"intel-lag", "Low latency mode",
             "Keeps fewer frames waiting in line, so your clicks show sooner. In games with Intel XeLL, turn that on in "
             "the game instead.",
             {"Open Intel Graphics Software (or Arc Control on older drivers).", "Go to Graphics, then Global settings.",
              "Set Low Latency Mode to On. Use On + Boost if your version offers it.",
              "Set Vertical Sync to Application choice or Off."}},
            {"intel-rebar", "Resizable BAR on",
             "Intel Arc cards need Resizable BAR for full speed. Without it, many games run much slower.",
             {"Restart into your BIOS.", "Turn on Above 4G Decoding and Re-Size BAR Support. Make sure CSM is off.",
              "Save and restart, then run Diagnose again."}},
        };
    // A vendor other than these two gets no guide cards.
    return {};
}

View view() {
    View v;
    v.gpu = card_name();
    v.vendor = vendor(v.gpu);
    bool nvidia = v.vendor == "nvidia";
    auto main = main_screen();
    v.hz = main.hz;
    v.max_hz = main.max_hz;
    // On other cards the driver is not asked, and unknown makes advice word its answer for both
    // cases.
    auto vrr = nvidia ? vrr_state(main) : Vrr::unknown;
    auto journal = load();
    auto libraries = steam_libraries();
    std::optional<Session> s;
    if (nvidia) {
        s = session();
        // The note serves twice: once for the whole view and again as the profile sentence of the
        // rows below.
        if (!s) v.note = text_no_driver;
    }

    // one process snapshot for every game's executables
    std::vector<std::string_view> exes;
    for (auto& g : games::all()) exes.insert(exes.end(), g.exes.begin(), g.exes.end());
    auto running = running_exes(exes);

    for (auto& g : games::all()) {
        ViewGame row;
        row.id = g.id;
        row.name = g.name;
        row.reflex = g.reflex;
        auto st = state(journal, g.id);
        row.on = st.on;
        row.cap = st.cap;
        // The catalogue's names are lowered before the lookup, which relies on running_exes
        // answering in lower case.
        row.running = std::any_of(g.exes.begin(), g.exes.end(), [&](std::string_view e) {
            return std::find(running.begin(), running.end(), text::lower(e)) != running.end();
        });

        // The order of these tests matters: s is dereferenced only after the branch for a missing
        // session, and row.can becomes true only in the two branches where a change could be
        // planned.
        if (!nvidia) {
            row.profile = "Per-game profiles are for NVIDIA cards.";
        } else if (!s) {
            row.profile = v.note;
        } else if (st.on) {
            // at() throws for an unknown id, so this relies on st.on being true just for games the
            // journal holds.
            auto& rec = journal.games.at(std::string(g.id));
            bool own = std::any_of(rec.profiles.begin(), rec.profiles.end(), [](const Prof& p) { return p.created; });
            std::vector<std::string> names;
            for (auto& p : rec.profiles) names.push_back(p.name);
            row.profile = own ? "On, in Korvelin's own profile for this game." : "On, in NVIDIA's own profile: " + joined(names) + ".";
            row.can = true;
        } else if (auto names = game_profiles(*s, g); !names) {
            row.profile = names.error();
        } else {
            // An empty list is no error: plan creates a profile in that case, and the sentence
            // says so.
            row.profile = names->empty() ? "NVIDIA has no profile for " + std::string(g.name) + ", so Korvelin will make one."
                                         : "Uses NVIDIA's own profile: " + joined(*names) + ".";
            row.can = true;
        }

        auto files = g.reflex ? reflex_files(g) : std::vector<fs::path>{};
        bool has_file = std::any_of(files.begin(), files.end(), [](const fs::path& p) {
            std::error_code ec;
            return fs::is_regular_file(p, ec);
        });
        // A game without Reflex has an empty file list, so its value is empty and reflex_row
        // answers before looking at it.
        row.rx = reflex_row(g, nvidia, reflex_setting(g.id, files), has_file);
        // probe touches the disk for folders and manifests, so it runs only when neither the
        // journal nor a settings file has already shown the game.
        row.found = st.on || has_file || probe(g, libraries);
        row.advice = advice(main.hz, vrr, g.reflex);
        v.games.push_back(std::move(row));
    }
    v.vrr = vrr_word(vrr);
    v.guide = guides(v.vendor);
    return v;
}

nlohmann::ordered_json to_json(const View& v) {
    using json = nlohmann::ordered_json;
    // ordered_json keeps members in the order they are written here. The nested braces become
    // objects because their elements are pairs that begin with a string.
    json games = json::array(), guide = json::array();
    for (auto& g : v.games)
        games.push_back({{"id", g.id},
                         {"name", g.name},
                         {"reflex", g.reflex},
                         {"found", g.found},
                         {"on", g.on},
                         {"running", g.running},
                         {"profile", g.profile},
                         {"can", g.can},
                         {"cap", opt(g.cap)},
                         {"advice",
                          {{"title", g.advice.title},
                           {"text", g.advice.text},
                           {"cap", opt(g.advice.cap)},
                           {"vsync", g.advice.vsync}}},
                         {"rx", {{"state", g.rx.state}, {"text", g.rx.text}, {"tip", g.rx.tip}}}});
    for (auto& c : v.guide) guide.push_back({{"id", c.id}, {"name", c.name}, {"what", c.what}, {"steps", c.steps}});
    return {{"vendor", v.vendor}, {"gpu", v.gpu},  {"hz", opt(v.hz)},     {"max_hz", opt(v.max_hz)},
            {"vrr", v.vrr},       {"games", games}, {"guide", guide}, {"note", v.note}};
}

}  // namespace gpu
