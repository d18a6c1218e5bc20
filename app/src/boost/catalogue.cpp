/*
 * Holds the boosts' texts and flags as constant tables and answers lookups over them by id, level
 * or app name. The ids tie the tables together: the same id finds a row, its levels and its
 * default level. Driver settings are built by adding up the rows of each level, and the list of
 * permitted setting ids comes from the highest level. Names of cards and startup apps are
 * lower-cased first and then searched for lower-case words. The tables are never changed, so the
 * spans and pointers handed out stay valid while the program runs.
 */
#include "app/src/boost/catalogue.h"

#include <algorithm>

namespace boost {

namespace {

// The five flags at the end of a row are, in order, advanced, admin, restart, korv and big. For
// example "widgets" ends in false, true, true, false, false: it needs the elevated worker and a
// restart, and is listed under "windows". The order of the rows is the order of the cards on the
// page.
const Boost rows[] = {
    {"power", "High performance power plan",
     "Keeps your processor ready at full speed instead of easing off between frames.",
     "Balanced lets processor cores nap and wake up again. That saves power, but in games that swing between busy and idle it can add tiny delays.",
     "Uses a little more power and heat. On a laptop it drains the battery faster, so plug in.",
     false, false, false, true, false},
    {"gamemode", "Game Mode on",
     "Tells Windows to hold back updates and background work while a game is open.",
     "Windows Update and other background jobs can start a download or a scan in the middle of a match. Game Mode asks them to wait.",
     "None for most people. Updates still install, just not while you play.",
     false, false, false, true, false},
    {"gamebar", "Game Bar background recording off",
     "Stops Windows from always recording the last few minutes of your screen.",
     "\"Record what happened\" keeps your graphics card encoding video the whole time you play, even if you never save a clip.",
     "Game Bar's \"Record that\" clip stops working. OBS, Medal, NVIDIA ShadowPlay and AMD ReLive keep working.",
     false, false, false, true, false},
    {"mouse", "Mouse acceleration off",
     "Turns off \"Enhance pointer precision\", so the cursor moves the same distance however fast you flick.",
     "With acceleration, a fast flick goes further than a slow one over the same distance. That makes aim depend on speed, which is hard to build muscle memory for.",
     "The desktop cursor may feel slower for a day or two. Turn up the speed in your mouse app if you want.",
     false, false, false, false, false},
    {"background", "Background apps off",
     "Stops Microsoft Store apps from running when you have not opened them.",
     "Apps like Mail, Weather and Your Phone wake up in the background to sync. Each one uses a little memory, processor time and internet.",
     "Those apps only update when you open them, so some of their notifications come later.",
     false, false, false, true, false},
    {"extras", "Edge and Copilot stay quiet",
     "Stops Microsoft Edge from preloading at startup and running after you close it, and hides the Copilot button.",
     "Edge's Startup boost and background mode keep Edge loaded all the time, even if you use another browser.",
     "Edge takes a second longer to open. Its settings page may say \"managed by your organization\", which only means this setting is in place.",
     false, false, false, false, false},
    {"widgets", "Widgets off",
     "Turns off the Widgets news board on the taskbar.",
     "Widgets keeps a web-based news feed loaded in the background and refreshes it all day.",
     "No weather or news on the taskbar. Takes effect after you sign out or restart.",
     false, true, true, false, false},
    {"startup", "Fewer startup apps",
     "Stops the heavy apps you pick from starting with Windows. They stay installed, and you open them when you need them.",
     "Launchers and chat apps start with Windows and keep running while you play, using memory, processor time and internet.",
     "You open those apps yourself. Your antivirus, audio and mouse apps are never on this list.",
     false, false, false, false, false},
    {"nvidia", "NVIDIA profile for games",
     "Sets the NVIDIA Control Panel options competitive players use, for every game at once. Pick how far it goes with the slider.",
     "Max performance stops the card from dropping its clocks mid-match. Low latency keeps fewer frames waiting in line, so your clicks show sooner. Texture optimizations save a little time per frame. In games with NVIDIA Reflex, turn Reflex on as well: it overrides low latency mode and does even more.",
     "The card idles a little warmer at the desktop. Textures can look a touch softer at sharp angles. At Max, VSync is forced off, so you will see tearing unless the game caps its frame rate. Put back restores the exact options you had.",
     true, true, false, false, true},
    {"shader", "Bigger shader cache",
     "Gives NVIDIA's shader cache more room on your drive, so games keep the effects they already built.",
     "Games build shaders the first time they show an effect, which is a big cause of stutter. When the cache is full the driver throws old ones away, and you get that stutter again.",
     "Uses drive space. Unlimited can grow to tens of GB over a year, so keep an eye on free space in Diagnose.",
     true, true, false, false, false},
    {"priority", "High priority for games",
     "Gives CS2, Fortnite and Apex Legends High processor priority every time they start.",
     "When something in the background gets busy, Windows lets the game go first. \"High\" is the safe maximum. \"Realtime\" can freeze a PC, so Korvelin never uses it.",
     "Background apps like Discord may react a bit slower while you play. Valorant is left out on purpose, because its anti-cheat watches this setting.",
     true, true, false, false, true},
    {"msi", "Graphics card MSI mode",
     "Lets your graphics card signal the processor in the newer, faster way (message signaled interrupts).",
     "The old way shares a line with other devices and can add small delays or stutters. Most new drivers already do this, so Korvelin only offers it when it is off.",
     "Needs a restart. Very rarely a driver does not like it: the screen may flicker after the restart. Revert and restart again if that happens.",
     true, true, true, false, true},
    {"hags", "Hardware-accelerated GPU scheduling",
     "Lets the graphics card plan its own work instead of Windows doing it.",
     "It can lower input delay a little, and NVIDIA's Frame Generation (DLSS 3 and newer) needs it on.",
     "Needs a restart. On some older cards it makes no difference, or adds stutter. Revert if your games feel worse.",
     true, true, true, false, true},
    {"mpo", "Flicker fix (multiplane overlay off)",
     "Turns off a Windows display feature called multiplane overlay.",
     "On some PCs, especially NVIDIA with more than one screen, it causes flicker, black flashes or stutter when a video plays on the other screen. NVIDIA once shipped this same fix.",
     "Only worth it if you see those problems. It needs a restart, and can cost a little power with video playing.",
     true, true, true, false, true},
    {"nic", "Network card power saving off",
     "Turns off the power saving options of your wired network card, and stops Windows from switching the card off to save power.",
     "Energy Efficient Ethernet and \"green\" modes let the card doze between packets, which adds small delays and, on some cards, short dropouts. Interrupt moderation makes the card wait to bundle packets together. Only options your card's driver already has are changed.",
     "The card uses about a watt more. It restarts when you turn this on or off, so your internet drops for a few seconds. Don't do it in a match.",
     true, true, false, false, false},
};

// Levels have no number of their own: the position gives it, starting at 1. Ultimate Performance
// is level 2 because it stands second, so inserting an entry in front would shift the meaning of
// levels already saved in a journal.
constexpr Level power_levels[] = {
    {"High performance",
     "Windows' own High performance plan. The processor stays ready instead of easing off between frames."},
    {"Ultimate Performance",
     "Windows' hidden top plan. It also stops the small power-saving pauses in the processor, drives and USB. Korvelin adds it when needed and removes it again when you switch this off."},
};
constexpr Level nvidia_levels[] = {
    {"Steady",
     "Max performance power and threaded optimization. Your card holds its clocks and the driver uses more processor threads. Looks exactly the same."},
    {"Competitive",
     "Adds Low latency mode On, high performance texture filtering and its optimizations, and turns off Ansel. Fewer frames wait in line, so clicks show sooner."},
    {"Max",
     "Adds Ultra low latency and forces VSync off everywhere, plus CUDA at full clocks. The lowest delay, but expect tearing, and G-SYNC users lose the VSync safety net."},
};
// These names are only text. The sizes themselves come from shader_cache_mb, so the two must be
// changed together.
constexpr Level shader_levels[] = {
    {"16 GB",
     "Room for the shaders of a handful of big games."},
    {"100 GB",
     "Room for a big library. The driver rarely has to throw shaders away."},
    {"Unlimited",
     "The driver never deletes old shaders, so games never have to rebuild them. The cache can grow to tens of GB over time."},
};
// The positions match the classes of startup_class: level 1 covers class 1, level 2 adds class 2
// and level 3 adds class 3.
constexpr Level startup_levels[] = {
    {"Heavy apps",
     "Game launchers, Edge and other big apps stop starting with Windows."},
    {"Chat and music",
     "Also chat and music apps like Slack, Telegram, WhatsApp and iTunes."},
    {"Everything else",
     "Every app except audio, graphics and chipset drivers, mouse and keyboard apps, security software and OneDrive. You open the rest yourself when you need them."},
};
// Level 2 includes what level 1 does, as its text says "Also".
constexpr Level background_levels[] = {
    {"Store apps",
     "Microsoft Store apps stop running when you have not opened them."},
    {"Quiet Windows",
     "Also stops Windows tips, suggested apps and Start menu suggestions, and sharing with your phone and nearby PCs. Fewer things wake up to fetch content."},
};

// Startup apps never switched off (drivers, audio, mouse and keyboard apps, security software...).
constexpr std::string_view protected_words[] = {
    "realtek", "rtkaud", "rthdvcpl", "dolby", "nahimic", "waves", "maxxaudio", "sonic studio",
    "sound blaster", "creative", "voicemeeter", "nvidia", "nvcontainer", "nvbackend", "amd", "radeon",
    "intel", "igfx", "iastor", "synaptics", "elan", "wacom", "bluetooth", "touchpad", "logi", "lghub",
    "razer", "synapse", "steelseries", "corsair", "icue", "wooting", "roccat", "glorious", "hyperx",
    "ngenuity", "zowie", "keychron", "ducky", "pulsar", "securityhealth", "windows defender", "defender",
    "avast", "avg", "avira", "bitdefender", "kaspersky", "norton", "mcafee", "malwarebytes", "eset", "egui",
    "sophos", "trend micro", "webroot", "f-secure", "comodo", "zonealarm", "onedrive", "ctfmon", "korvelin",
    "narvo", "armoury", "asus", "msi center",
};

// Class 1: heavy apps.
constexpr std::string_view heavy_words[] = {
    "discord", "steam", "epicgames", "epic games", "spotify", "teams", "eadesktop", "ea app", "battle.net",
    "overwolf", "opera", "msedge", "microsoftedge", "ccleaner", "wallpaper", "adobe", "ubisoft",
    "riot client",
};

// Class 2: chat and music.
constexpr std::string_view chat_words[] = {
    "slack", "skype", "telegram", "whatsapp", "signal", "zoom", "messenger", "viber", "wechat", "guilded",
    "element", "teamspeak", "mumble", "itunes", "apple music", "deezer", "tidal", "amazon music",
    "youtube music", "soundcloud", "qobuz", "foobar",
};

// One driver setting and the lowest level that writes it. Rows must stay sorted by rising level,
// because nvidia_settings stops at the first row above the level asked for.
struct NvRow {
    std::uint8_t level;
    std::uint32_t id, value;
};

// Each level adds its pairs to those below it; a later pair of the same id replaces the value in place.
constexpr NvRow nvidia_rows[] = {
    {1, 0x1057EB71, 1},  // power management: maximum performance
    {1, 0x20C1221E, 1},  // threaded optimization on
    {2, 0x007BA09E, 1},  // low latency: one frame queued
    {2, 0x0005F543, 1},  // low latency mode: On
    {2, 0x00CE2691, 20},  // texture filtering: high performance
    {2, 0x002ECAF2, 0},  // texture filtering optimization
    {2, 0x00E73211, 1},  // texture filtering optimization
    {2, 0x0019BB68, 0},  // texture filtering optimization
    {2, 0x1075D972, 0},  // Ansel off
    {3, 0x10835000, 1},  // ultra low latency on
    {3, 0x0005F543, 2},  // low latency mode: Ultra
    {3, 0x00A879CF, 0x08416747},  // vertical sync forced off
    {3, 0x50166C5E, 0},  // CUDA at full clocks
};

// Finds a word anywhere in the text, also inside a longer one: "steam" matches "steamwebhelper".
// The comparison is by exact bytes, so the text must be lower-cased before and the words must be
// written in lower case. An empty word would match everything.
bool contains_any(const std::string& text, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

}  // namespace

// A view of the table itself, not a copy.
std::span<const Boost> catalogue() { return rows; }

// The comparison is case-sensitive, so "Power" finds nothing. The pointer leads into the constant
// table and must not be freed.
const Boost* find(std::string_view id) {
    for (auto& b : rows)
        if (b.id == id) return &b;
    // Callers must check for null before using the row, since an unknown id is an ordinary result.
    return nullptr;
}

// The ids with levels here are the same five that get a default other than 0 in default_level. A
// boost that gains levels has to be added in both places.
std::span<const Level> levels(std::string_view id) {
    if (id == "power") return power_levels;
    if (id == "nvidia") return nvidia_levels;
    if (id == "shader") return shader_levels;
    if (id == "startup") return startup_levels;
    if (id == "background") return background_levels;
    return {};
}

// 0 stands for a boost without levels, since real levels count from 1.
std::uint8_t default_level(std::string_view id) {
    if (id == "power" || id == "startup" || id == "background") return 1;
    if (id == "nvidia") return 2;
    if (id == "shader") return 3;
    return 0;
}

// Collects the rows up to the level in table order. Level 1 gives 2 pairs and level 2 gives 9.
// Level 3 gives 12 from 13 rows, because one of its four rows replaces a value set by level 2.
std::vector<std::pair<std::uint32_t, std::uint32_t>> nvidia_settings(std::uint8_t level) {
    // Keeps an out-of-range level usable: 0 becomes 1 and 200 becomes 3, so the result is never
    // empty.
    std::uint8_t n = std::clamp<std::uint8_t>(level, 1, 3);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (auto& r : nvidia_rows) {
        // Ends the whole loop instead of skipping one row, which is correct only while the rows
        // are sorted by level.
        if (r.level > n) break;
        // Looks for an earlier pair of the same id, so that an id appears once in the result. At
        // level 3 the id 0x0005F543 first enters with 1 and is then set to 2, keeping its place as
        // the fourth pair. Without this the driver would be sent both values.
        auto it = std::find_if(out.begin(), out.end(), [&](auto& p) { return p.first == r.id; });
        if (it != out.end())
            it->second = r.value;
        else
            out.emplace_back(r.id, r.value);
    }
    return out;
}

// The unit is megabytes: 16 x 1024 = 16384 and 100 x 1024 = 102400. The largest 32-bit number
// stands for unlimited. Any level above 2 gets it, while 0 is treated as 1.
std::uint32_t shader_cache_mb(std::uint8_t level) {
    return level <= 1 ? 16384u : level == 2 ? 102400u : 0xFFFFFFFFu;
}

// This list is the limit of what the driver code may touch: nvidia_id looks ids up here, and
// reading or writing an unlisted one is refused. Level 3 is enough to collect them, because it
// includes the ids of the levels below.
std::span<const std::uint32_t> nvidia_ids() {
    // Built on the first call and kept, so the returned span never points at a list that is gone.
    // C++ makes this first initialization safe between threads.
    static const std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> v;
        // A new row in the table enters the list by itself. Only the shader cache id has to be
        // added by hand, because it has no row there.
        for (auto& [id, _] : nvidia_settings(3)) v.push_back(id);
        v.push_back(shader_cache_id);
        return v;
    }();
    return ids;
}

// Walks over the bytes of the UTF-8 text, not its characters. Bytes of other characters are copied
// as they are, so the rest of the text keeps its encoding. The length may change: U+0130 grows
// from two bytes to three, and the Kelvin sign shrinks from three to one.
std::string lower_for_match(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (s.substr(i, 2) == "\xC4\xB0") {  // U+0130 -> "i" U+0307
            out += "i\xCC\x87";
            // Skips the second byte of the character; the loop's own step passes the first.
            // Without it a stray continuation byte would follow the replacement.
            ++i;
        } else if (s.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN -> "k"
            out += 'k';
            // Two more bytes here and one from the loop make up the three of the character.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// One matching word is enough, so a name such as "GeForce RTX 3060" counts without the maker's
// name in it.
bool is_nvidia(std::string_view card) {
    auto l = lower_for_match(card);
    for (std::string_view w : {"nvidia", "geforce", "quadro", "rtx"})
        if (l.find(w) != std::string::npos) return true;
    return false;
}

// The order of the checks decides when a name holds words of several lists. "Razer Chroma for
// Discord" contains both "razer" and "discord"; the protected list is asked first, so the app gets
// no class and is left alone. In the same way a heavy word wins over a chat word.
std::optional<std::uint8_t> startup_class(std::string_view app) {
    auto l = lower_for_match(app);
    if (contains_any(l, protected_words)) return std::nullopt;
    if (contains_any(l, heavy_words)) return 1;
    if (contains_any(l, chat_words)) return 2;
    // An app that no list knows lands in the widest class, so it is offered only at the highest
    // level.
    return 3;
}

}  // namespace boost
