/*
 * Turns facts already gathered about the PC into the rows of the checkup, with one function per
 * row. The facts, and today's date where age matters, come in as parameters, so nothing here
 * queries the system. An empty optional means the row is left out because its facts are missing or
 * it does not apply. Most rows start as ok and are raised to info or look when a threshold is
 * crossed, gaining a fix text on the way. Small helpers parse dates, word ages and sizes, and
 * choose BIOS advice by board maker.
 */
#include "app/src/diag/rows.h"

#include <algorithm>
#include <charconv>

#include "app/src/text/text.h"

namespace diag {

namespace {

using namespace std::string_literals;

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string num(std::uint64_t v) { return std::to_string(v); }

// A signed 32-bit decimal as Rust's parse reads it: optional sign, then digits only.
std::optional<std::int32_t> parse_i32(std::string_view s) {
    // from_chars accepts a leading minus but no plus, so the plus is stripped by hand. The digit
    // test after it keeps "+-5" from being read as -5.
    bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && (s[0] < '0' || s[0] > '9'))) return std::nullopt;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text: "12a" stops early at the letter, and a value outside 32
    // bits sets ec. Both give nothing.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Like parse_i32 but without a minus: "+10" gives 10, while "-1", a lone "+", "10x" and anything
// above 4294967295 give nothing.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

constexpr std::string_view ram_why =
    "Memory often ships running slower than the speed on the box. The full speed is usually a setting called XMP "
    "or EXPO.";
constexpr std::string_view ram_one_why =
    "Two matching sticks let the processor read from both at once. Games often feel smoother.";

// Rows with the same display name must stay next to each other, because row_rec merges them by
// looking only at the last name it added. Executable names are lower case since they are compared
// byte for byte with lower-cased process names. The final flag decides whether row_rec counts the
// program as able to record or merely mentions it as also open.
const Recorder recorder_table[] = {
    {"obs64.exe", "OBS Studio", true},
    {"obs32.exe", "OBS Studio", true},
    {"obs.exe", "OBS Studio", true},
    {"medal.exe", "Medal", true},
    {"streamlabs obs.exe", "Streamlabs", true},
    {"streamlabs desktop.exe", "Streamlabs", true},
    {"xsplit.core.exe", "XSplit", true},
    {"bdcam.exe", "Bandicam", true},
    {"outplayed.exe", "Outplayed", true},
    {"overwolf.exe", "Overwolf", false},
    {"insights capture.exe", "Insights Capture", true},
    {"action.exe", "Mirillis Action!", true},
    {"fraps.exe", "Fraps", true},
    {"plays.exe", "Plays", true},
    {"steelseriesmoments.exe", "SteelSeries Moments", false},
};

// Looked for anywhere inside the lower-cased startup name, so entries must be lower case
// themselves; "steam" also matches "Steam Client Bootstrapper".
const std::string_view heavy_words[] = {"discord", "steam",   "epic",       "spotify",  "onedrive", "teams",
                                        "eadesktop", "ea app", "battle.net", "overwolf", "opera",    "edge",
                                        "ccleaner", "wallpaper", "medal",    "adobe"};

}  // namespace

// --- helpers ---

BoardAdvice board_advice(std::string_view maker) {
    // Makers are matched by substring, so "ASUSTeK COMPUTER INC." is found through "asus". The
    // tests run top down and the first hit wins; an empty or unknown maker falls through to the
    // general advice.
    auto m = text::lower(maker);
    auto has = [&](std::string_view w) { return contains(m, w); };
    if (has("asus"))
        return {"press Delete or F2 while the PC starts, then set Ai Overclock Tuner to XMP I, XMP II or EXPO",
                "EZ Flash, in the BIOS Tool menu"};
    if (has("micro-star") || has("msi"))
        return {"press Delete while the PC starts, then click the XMP, A-XMP or EXPO switch at the top of the screen",
                "M-Flash, in the BIOS"};
    if (has("gigabyte") || has("aorus"))
        return {"press Delete while the PC starts, then set Extreme Memory Profile (X.M.P.) or EXPO to Profile 1",
                "Q-Flash, in the BIOS"};
    if (has("asrock"))
        return {"press F2 or Delete while the PC starts, open OC Tweaker, then set DRAM Profile to XMP or EXPO",
                "Instant Flash, in the BIOS Tool menu"};
    if (has("dell") || has("alienware") || has("hp") || has("hewlett") || has("lenovo") || has("acer"))
        return {"this PC maker often locks memory speed. Look for XMP or Memory Profile in the BIOS (usually F2 or F10 "
                "at start)",
                "the maker's support app (Dell, HP or Lenovo)"};
    return {"press Delete or F2 while the PC starts, then look for a setting called XMP, EXPO or DOCP",
            "the update tool in your BIOS, using a file from your board maker's website"};
}

std::optional<YearMonth> parse_date(std::string_view text) {
    // Reads month, day, year: "03-14-2024" gives year 2024 and month 3, while "14-03-2024" fails
    // because 14 is no month. The day has to be a number, but its range is not checked since it is
    // not returned.
    std::vector<std::int32_t> nums;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece, which has no separator after it, is
    // handled too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '-' && text[i] != '/' && text[i] != '.') continue;
        auto piece = text::trim(text.substr(start, i - start));
        // Pieces that are not numbers are dropped here, before the count of three is tested.
        if (auto v = parse_i32(piece)) nums.push_back(*v);
        start = i + 1;
    }
    if (nums.size() != 3 || nums[0] < 1 || nums[0] > 12 || nums[2] <= 1990) return std::nullopt;
    return YearMonth{nums[2], nums[0]};
}

std::string age_text(std::int32_t months) {
    // Zero and negative ages share this text, so a date later than today's month does not produce
    // a negative number.
    if (months < 1) return "from this month";
    if (months == 1) return "1 month old";
    if (months < 24) return std::to_string(months) + " months old";
    // Whole years, rounded down: 24 and 35 months both read "about 2 years old".
    return "about " + std::to_string(months / 12) + " years old";
}

// Keeps a row short: at most six names of at most 28 characters each. Nothing marks the names left
// out, so row_start prints the total count in front.
std::string join_six(const std::vector<std::string>& names) {
    std::vector<std::string> cut;
    for (std::size_t i = 0; i < names.size() && i < 6; ++i) cut.push_back(text::first_chars(names[i], 28));
    return join(cut, ", ");
}

std::int32_t months_between(YearMonth then, YearMonth today) {
    // Counts months since year 0 on both sides: November 2023 to February 2024 is 24290 - 24287 =
    // 3. Days play no part, so the last day of one month to the first of the next is already 1.
    // The 64-bit sums matter because parse_date accepts years so large that multiplying by 12
    // would overflow 32 bits.
    std::int64_t d = (std::int64_t(today.year) * 12 + today.month) - (std::int64_t(then.year) * 12 + then.month);
    return std::int32_t(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

// --- hz ---

std::optional<Check> row_hz(const std::vector<ScreenRate>& screens) {
    if (screens.empty()) return std::nullopt;
    // The values after the state are, in order, the found text, the why text, the fix and the
    // settings page to open.
    Check c{"hz", "Screen smoothness", CheckState::ok, "",
            "A fast monitor can quietly sit at a slower setting. Then every game looks less smooth than it could.", "",
            std::nullopt};
    std::vector<std::string> slow, all;
    for (auto& s : screens) {
        // A gap of up to 2 Hz counts as full speed, so 59 Hz on a 60 Hz screen passes, while 60 Hz
        // on a 144 Hz screen is reported. Widening first keeps the addition from wrapping.
        if (std::uint64_t(s.hz) + 2 < s.max_hz)
            slow.push_back(s.name + " is at " + num(s.hz) + " Hz and can do " + num(s.max_hz) + " Hz");
        all.push_back(s.name + " at " + num(s.hz) + " Hz");
    }
    // Once a screen is slow, only the slow ones are listed; otherwise all screens appear with
    // their rates.
    if (!slow.empty()) {
        c.state = CheckState::look;
        c.found = join(slow, ". ");
        c.fix = "Open display settings, pick that screen, and choose the highest refresh rate.";
        c.open = "display";
    } else {
        c.found = join(all, ", ");
    }
    return c;
}

// --- ram ---

std::optional<Check> row_ram(const std::vector<MemoryModule>& modules, std::string_view maker,
                             std::uint8_t battery_flag) {
    if (modules.empty()) return std::nullopt;
    // The slowest stick sets both figures. Sticks rated 3200 and 3600 count as 3200, so a mixed
    // set is not blamed for missing a speed that one of its sticks does not claim.
    std::uint32_t rated = modules[0].speed, configured = modules[0].configured;
    for (auto& m : modules) {
        rated = std::min(rated, m.speed);
        configured = std::min(configured, m.configured);
    }
    // One stick with an unreported speed pulls the minimum to 0, and the row is left out rather
    // than built on a partial reading.
    if (rated == 0 || configured == 0) return std::nullopt;
    std::string sticks = modules.size() == 1 ? "1 stick"s : num(modules.size()) + " sticks";
    Check c{"ram", "Memory speed", CheckState::ok, "", ram_why, "", std::nullopt};
    // Allows 100 MT/s of slack: 3100 against a rated 3200 passes, 2133 against 3200 does not. The
    // sum is widened so it cannot wrap.
    if (std::uint64_t(configured) + 100 < rated) {
        c.state = CheckState::look;
        c.found = "Running at " + num(configured) + " MT/s, rated for " + num(rated) + " MT/s (" + sticks + ")";
        c.fix = "Turn on the memory profile in your BIOS: " + std::string(board_advice(maker).profile_steps) +
                ". Save and restart. If the PC will not start afterwards, it will go back to safe settings by itself "
                "after a few tries.";
    } else if (modules.size() == 1 && (battery_flag & 0x80) && !modules[0].kind.starts_with("LP")) {
        // Reached only when the speed itself is fine, so the slow-memory advice goes first. The
        // 0x80 battery bit is the one that row_power takes as ruling out battery use, and kinds
        // starting with "LP" are exempt.
        c.state = CheckState::look;
        c.found = num(configured) + " MT/s, but only 1 stick";
        c.fix = "If you upgrade one thing, a matched pair of memory is a good place to start.";
        c.why = ram_one_why;
    } else {
        c.found = num(configured) + " MT/s, its reported full speed (" + sticks + ")";
    }
    return c;
}

// --- load ---

std::optional<Check> row_load(std::uint32_t load) {
    // A load of 0 is taken as no reading, since a running Windows always uses some memory.
    if (load == 0) return std::nullopt;
    Check c{"load", "Memory in use", CheckState::ok, num(load) + "% is in use right now",
            "When memory runs out, Windows starts using the much slower drive instead, and games stutter.", "",
            std::nullopt};
    if (load >= 80) {
        c.state = CheckState::look;
        c.fix = "Close browser tabs and apps you are not using, then run this again.";
    }
    return c;
}

// --- start ---

Check row_start(const std::vector<std::string>& names) {
    Check c{"start", "Startup apps", CheckState::ok, "",
            "Each one slows down starting up, and many keep running in the background while you play, using memory "
            "and sometimes the internet.",
            "", std::nullopt};
    if (names.empty()) {
        // The early return leaves the settings page unset, as there is nothing to switch off.
        c.found = "Nothing extra starts with Windows";
        return c;
    }
    std::vector<std::string> heavy;
    for (auto& n : names) {
        auto l = text::lower(n);
        if (std::any_of(std::begin(heavy_words), std::end(heavy_words), [&](std::string_view w) { return contains(l, w); }))
            heavy.push_back(n);
    }
    // The number is the full count even when only the heavier names follow, as in "9 start with
    // Windows. The heavier ones: Discord, Steam".
    c.found = heavy.empty() ? num(names.size()) + " start with Windows: " + join_six(names)
                            : num(names.size()) + " start with Windows. The heavier ones: " + join_six(heavy);
    // Either limit is enough: seven names of any sort, or three heavy ones. Six names with two
    // heavy among them stay ok.
    if (names.size() > 6 || heavy.size() > 2) {
        c.state = CheckState::look;
        c.fix = "Switch off the ones you do not need every time, like game launchers and chat apps you can open "
                "yourself. Leave your antivirus, audio and mouse or keyboard apps on.";
    }
    c.open = "startup";
    return c;
}

// --- gpu ---

std::string nvidia_version(std::string_view version) {
    // An NVIDIA driver's public version sits in the last five digits of the Windows one. For
    // "32.0.15.6094" the last digit of "15" and the fourth part make "56094", shown as "560.94".
    // Text that does not have this shape is returned unchanged.
    std::vector<std::u32string> parts;
    auto v = text::scalars(version);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= v.size(); ++i)
        if (i == v.size() || v[i] == U'.') {
            parts.push_back(v.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() != 4 || parts[2].empty()) return std::string(version);
    std::u32string s(1, parts[2].back());
    std::u32string fourth = parts[3];
    if (fourth.size() < 4) fourth.insert(0, 4 - fourth.size(), U'0');
    s += fourth;
    // A fourth part longer than four characters ends up here, because padding only ever lengthens
    // it.
    if (s.size() != 5) return std::string(version);
    return text::utf8(s.substr(0, 3)) + "." + text::utf8(s.substr(3));
}

std::optional<Check> row_gpu(const GpuEntry& top, YearMonth today) {
    // Without a readable driver date there is no age to judge, so the row is left out even if the
    // version is known.
    auto date = parse_date(top.date);
    if (!date) return std::nullopt;
    auto age = months_between(*date, today);
    auto d = text::lower(top.desc);
    std::string_view app;
    std::string shown;
    // The description picks both the app named in the fix and the version format; only NVIDIA
    // versions are converted. The first matching branch wins.
    if (contains(d, "nvidia") || contains(d, "geforce")) {
        app = "the NVIDIA App";
        shown = nvidia_version(top.version);
    } else if (contains(d, "amd") || contains(d, "radeon")) {
        app = "AMD Software: Adrenalin Edition";
        shown = top.version;
    } else if (contains(d, "intel") || contains(d, "arc")) {
        app = "Intel Graphics Software";
        shown = top.version;
    } else {
        app = "your graphics card maker's app";
        shown = top.version;
    }
    Check c{"gpu", "Graphics driver", CheckState::ok, "Version " + shown + ", " + age_text(age),
            "Game-ready drivers fix crashes and often add frames in new game updates. NVIDIA and AMD release one about "
            "every month.",
            "", std::nullopt};
    if (age >= 4) {
        // Ages up to 3 months stay ok without a fix, 4 to 7 months are info, and 8 or more are
        // look.
        c.state = age >= 8 ? CheckState::look : CheckState::info;
        c.fix = "Install the newest driver from " + std::string(app) + ". Pick a clean install if it offers one.";
    }
    return c;
}

// --- rec ---

std::span<const Recorder> recorders() { return recorder_table; }

// The first value must be present and exactly 1. The second can only veto: missing or 1 leaves
// recording on, so 1 with a missing second value is true, and 1 with 0 is false.
bool game_bar_recording(std::optional<std::uint64_t> historical, std::optional<std::uint64_t> app) {
    return historical == 1u && (!app || *app == 1);
}

Check row_rec(const std::vector<std::string>& running, bool game_bar) {
    // An exact comparison, so running must hold lower-case executable names as find_processes
    // returns them.
    auto runs = [&](std::string_view exe) { return std::find(running.begin(), running.end(), exe) != running.end(); };
    std::vector<std::string> sure, also;
    for (auto& r : recorder_table) {
        if (!runs(r.exe)) continue;
        auto& list = r.sure ? sure : also;
        // With obs64.exe and obs32.exe both running, OBS Studio is added once. Counting it twice
        // would make one program look like two rival recorders.
        if (list.empty() || list.back() != r.name) list.emplace_back(r.name);
    }
    // Game Bar has no table row and joins as a recorder of its own, so OBS Studio plus Game Bar
    // makes two and turns the row to look.
    if (game_bar) sure.emplace_back("Xbox Game Bar background recording");
    std::string also_text =
        also.empty() ? "" : " Also open: " + join(also, ", ") + " (usually idle unless its clipping is switched on).";
    Check c{"rec", "Recording apps", CheckState::ok, "",
            "Each recording or clipping app keeps capturing your screen in the background. Two at once double that "
            "work and cost you frames, and they can fight over the same hotkeys.",
            "", std::nullopt};
    if (sure.empty()) {
        // Programs in the also list never change the state, however many are open; they only add a
        // sentence.
        c.found = "None recording." + also_text;
    } else if (sure.size() == 1) {
        c.found = "Only " + sure[0] + " can record." + also_text;
    } else {
        c.state = CheckState::look;
        c.found = num(sure.size()) + " can record at the same time: " + join(sure, ", ") + "." + also_text;
        c.fix = "Keep the one you actually use. Press Close the extras to shut the others now, and turn off Game "
                "Bar's background recording if it is listed.";
        // The settings page is offered only when Game Bar is one of the recorders in conflict.
        if (game_bar) c.open = "captures";
    }
    return c;
}

// --- accel ---

Check row_accel(const MouseSettings& m) {
    Check c{"accel", "Mouse acceleration", CheckState::ok, "Off, with Windows pointer speed at the default",
            "Mouse acceleration (Windows calls it \"Enhance pointer precision\") moves the cursor further when you "
            "move fast. Your aim then depends on speed, not just distance, which makes muscle memory harder. Most "
            "games with raw input ignore it, but menus and some games do not.",
            "", std::nullopt};
    // With no settings key the row keeps the texts it was built with: acceleration off and pointer
    // speed at the default.
    if (!m.key) return c;
    // A missing speed value counts as off, and any text other than exactly "0" counts as on.
    bool on = m.speed && *m.speed != "0";
    std::uint32_t pointer = 10;
    // A missing or unreadable sensitivity leaves the default of 10, so it raises no remark.
    if (m.sensitivity)
        if (auto v = parse_u32(*m.sensitivity)) pointer = *v;
    if (on) {
        c.state = CheckState::look;
        c.found = "On (Enhance pointer precision)";
        c.fix = "Open mouse settings, choose Additional mouse settings, then Pointer Options, and untick Enhance "
                "pointer precision.";
        c.open = "mouse";
    } else if (pointer != 0 && pointer != 10) {
        // Seen only with acceleration off, since that finding takes the row first. A pointer value
        // of 0 is not remarked on.
        c.state = CheckState::info;
        c.found = "Off. Windows pointer speed is " + num(pointer) + " of 20 instead of the default 10";
        c.fix = "Fine if you like it. For the most exact desktop and menu aim, set pointer speed back to 10 and change "
                "sensitivity in your mouse app or game instead.";
        c.open = "mouse";
    }
    return c;
}

// --- gear ---

std::optional<GearRow> row_gear(const gear::Devices& d) {
    if (d.mice.empty() && d.keyboards.empty() && d.audio.empty()) return std::nullopt;
    GearRow out{Check{"gear", "Mouse, keyboard and headset", CheckState::info, "",
                      "Polling rate is how often your mouse and keyboard report to the PC. 1000 Hz is the sweet spot "
                      "for most players. Windows cannot see it or the firmware version, but your gear's own app can, "
                      "and it updates the firmware too.",
                      "", std::nullopt},
                std::nullopt};
    std::vector<std::string> names, apps;
    // The list order is a priority: mice come before keyboards and audio, both for the single link
    // and for the four names shown.
    for (auto* list : {&d.mice, &d.keyboards, &d.audio})
        for (auto& dev : *list) {
            if (!out.link)
                if (auto l = gear::app_link(dev.brand)) out.link = std::string(*l);
            // Devices without a brand are not named. The app is collected separately, so a fifth
            // device still adds its app to the fix text.
            if (!dev.brand.empty() && names.size() < 4) names.push_back(dev.name);
            if (!dev.app.empty()) apps.emplace_back(dev.app);
        }
    // unique removes only neighbouring duplicates, so the sort has to come first. Two devices
    // sharing an app then mention it once.
    std::sort(apps.begin(), apps.end());
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    out.check.found =
        names.empty() ? "No gaming brand found. You can add your gear on the My PC page" : join(names, ", ");
    out.check.fix = apps.empty() ? "Use the mouse test on this page to measure your polling rate. Check your mouse "
                                   "maker's website for firmware updates."
                                 : "Open " + join(apps, " and ") +
                                       " to set 1000 Hz and check for firmware updates. Then run the mouse test on "
                                       "this page.";
    return out;
}

// --- bios ---

std::optional<Check> row_bios(const BoardValues& b, YearMonth today) {
    auto date = parse_date(b.bios_date);
    if (!date) return std::nullopt;
    auto age = months_between(*date, today);
    // Maker and product may each be empty. Joining only the filled ones avoids stray spaces, and
    // with neither the prefix and its colon disappear.
    std::vector<std::string> board;
    if (!b.maker.empty()) board.push_back(b.maker);
    if (!b.product.empty()) board.push_back(b.product);
    auto board_name = join(board, " ");
    std::string prefix = board_name.empty() ? "" : board_name + ": ";
    std::string version = b.bios_version.empty() ? "BIOS"s : "version " + b.bios_version;
    Check c{"bios", "BIOS (firmware)", CheckState::ok, prefix + version + ", " + age_text(age),
            "BIOS updates fix memory stability, add support for newer processors and close security holes. They are "
            "worth doing every year or two, carefully.",
            "", std::nullopt};
    if (age >= 15) {
        // Up to 14 months stays ok, 15 to 29 is info, and 30 or more is look. The limits are far
        // looser than for the graphics driver, in line with the advice to update every year or
        // two.
        c.state = age >= 30 ? CheckState::look : CheckState::info;
        c.fix = "Look up your board on its maker's support page and compare versions. If there is a newer one, use " +
                std::string(board_advice(b.maker).bios_tool) +
                ". Keep the PC plugged in and do not turn it off while it updates.";
    }
    return c;
}

// --- space ---

std::string size_text(std::uint64_t b) {
    // Counts in units of 1024 but labels them GB and TB, as Windows does. Below 1000 GB the value
    // is cut to a whole number; from there it has one decimal, so exactly 1000 GB reads "1.0 TB".
    constexpr std::uint64_t gib = 1ull << 30;
    if (b >= 1000 * gib) {
        char buf[64];
        // The largest 64-bit size is about 16.8 million TB, which fits the buffer easily, so the
        // error code can be ignored.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, double(b) / double(1ull << 40), std::chars_format::fixed, 1);
        (void)ec;
        return std::string(buf, p) + " TB";
    }
    return num(b / gib) + " GB";
}

std::optional<Check> row_space(const std::vector<SpaceDrive>& drives) {
    if (drives.empty()) return std::nullopt;
    constexpr std::uint64_t twenty_gib = 20ull << 30;
    std::vector<std::string> texts, advice;
    bool any_look = false, any_info = false;
    for (auto& d : drives) {
        // Skips a drive with no known size, which would otherwise divide by zero below.
        if (d.total == 0) continue;
        // The 128-bit product keeps free * 100 from overflowing on huge volumes. The result is
        // rounded down, so 14.9% counts as 14 and falls short of 15.
        auto pct = std::uint64_t((unsigned __int128)d.free * 100 / d.total);
        std::uint64_t limit = d.kind == 1 ? 20 : 15;
        bool low_windows = d.windows && d.free < twenty_gib;
        // For a limit of 15, below 10% is look, 10 to 14% is info and 15% or more is ok; a hard
        // drive's steps lie at 15 and 20. A Windows drive under 20 GiB free is look whatever its
        // percentage.
        CheckState st = pct + 5 < limit || low_windows ? CheckState::look
                        : pct < limit                  ? CheckState::info
                                                       : CheckState::ok;
        std::string_view kind = d.kind == 0 ? "SSD" : d.kind == 1 ? "hard drive" : "drive";
        texts.push_back(d.name + " " + size_text(d.free) + " free of " + size_text(d.total) + " (" + num(pct) + "%), " +
                        std::string(kind) + (d.windows ? ", Windows" : ""));
        if (st == CheckState::ok) continue;
        (st == CheckState::look ? any_look : any_info) = true;
        // A 500 GiB SSD with 40 GiB free needs 75 - 40 = 35 GiB. The sum is signed because a drive
        // can be above its percentage and still low: a 100 GiB Windows drive with 18 GiB free
        // gives -3, is raised to 0, and then takes the 2 GiB missing from the 20 GiB floor.
        __int128 need = (__int128)limit * d.total / 100 - (__int128)d.free;
        if (need < 0) need = 0;
        if (low_windows) need = std::max<__int128>(need, (__int128)twenty_gib - d.free);
        advice.push_back(d.name + " needs about " + size_text(std::uint64_t(need)) + " more free to reach " +
                         num(limit) + "%");
    }
    if (texts.empty()) return std::nullopt;
    Check c{"space", "Free space", CheckState::ok, join(texts, ". "),
            "Rule of thumb: keep at least 15% of an SSD free and 20% of a hard drive, and never less than 20 GB on your "
            "Windows drive. A nearly full SSD has no room to tidy up in the background, so saving, installing and "
            "loading slow down. Windows needs room for updates and for memory overflow, and games need room to patch.",
            "", std::nullopt};
    if (any_look || any_info) {
        // The worst drive sets the state of the whole row. The found text covers each drive with a
        // known size, the fix only those below their limit.
        c.state = any_look ? CheckState::look : CheckState::info;
        c.fix = join(advice, ". ") +
                ". Try the Clean up page first, then uninstall games you no longer play. Storage settings show what is "
                "taking the room.";
        c.open = "storage";
    }
    return c;
}

// --- drive ---

std::optional<Check> row_drive(std::uint8_t kind) {
    // 0 is solid-state and 1 is a spinning drive, as in row_space. Other kinds give no row,
    // because neither statement would be supported.
    if (kind > 1) return std::nullopt;
    Check c{"drive", "Drive type", CheckState::ok, "Windows is on a fast solid-state drive",
            "This is the biggest difference you can feel day to day: starting up, opening apps and loading games.", "",
            std::nullopt};
    if (kind == 1) {
        c.state = CheckState::look;
        c.found = "Windows is on a spinning hard drive";
        c.fix = "Moving Windows to an SSD is the best upgrade you can make.";
    }
    return c;
}

// --- power ---

std::optional<Check> row_power(std::optional<std::uint32_t> data1, std::uint8_t ac_line, std::uint8_t battery_flag) {
    if (!data1) return std::nullopt;
    std::string_view plan = "a custom plan";
    bool saver = false;
    // Compares only the first 32 bits of the plan's GUID, which is enough to tell these built-in
    // plans apart. An unlisted value is no error and reads as a custom plan.
    switch (*data1) {
        case 0x381b4222: plan = "Balanced"; break;
        case 0x8c5e7fda: plan = "High performance"; break;
        case 0xa1841308: plan = "Power saver", saver = true; break;
        case 0xe9a42b02: plan = "Ultimate performance"; break;
        default: break;
    }
    // Needs both signs: no mains power, and the 0x80 battery bit clear. A PC with that bit set is
    // never told to plug in.
    bool battery = ac_line == 0 && !(battery_flag & 0x80);
    Check c{"power", "Power plan", CheckState::ok, "",
            "Power saver holds your processor back. Balanced is fine for most gaming PCs.", "", std::nullopt};
    if (battery) {
        c.found = "Using " + std::string(plan) + ", and running on battery";
        // On battery this advice takes precedence over switching plans. If the plan is also Power
        // saver, the power settings page is still offered below.
        c.fix = "Plug in before you play.";
    } else {
        c.found = "Using " + std::string(plan);
        if (saver) c.fix = "Switch to Balanced.";
    }
    if (battery || saver) c.state = CheckState::look;
    if (saver) c.open = "power";
    return c;
}

// --- game ---

std::optional<Check> row_game(std::uint32_t build, std::optional<std::uint64_t> auto_game_mode) {
    if (build == 0) return std::nullopt;
    Check c{"game", "Game Mode", CheckState::ok, "On", "Windows holds back updates and background work while you play.",
            "", std::nullopt};
    // Game Mode counts as on when the value is missing; only a stored value other than 1 means
    // off.
    if (auto_game_mode && *auto_game_mode != 1) {
        c.state = CheckState::look;
        c.found = "Off";
        c.fix = "Turn it on in settings.";
        c.open = "game";
    }
    return c;
}

// --- up ---

Check row_up(std::uint64_t ms) {
    // Whole days of 86,400,000 ms, rounded down, so 47 hours reads "1 day ago".
    auto days = ms / 86'400'000;
    Check c{"up", "Last restart", CheckState::ok,
            days == 0 ? "Within the last day"s : days == 1 ? "1 day ago"s : num(days) + " days ago",
            "Shutting down does not always fully restart Windows. Choosing Restart clears out things that pile up.", "",
            std::nullopt};
    // Seven full days in milliseconds. At 6 days and 23 hours the row still says "6 days ago" and
    // stays ok.
    if (ms >= 604'800'000) {
        c.state = CheckState::look;
        c.fix = "Choose Restart from the Start menu when you get a chance.";
    }
    return c;
}

// --- win ---

std::optional<Check> row_win(std::uint32_t build) {
    // Windows 11 starts at build 22000, so newer systems get no row, and neither does an unknown
    // build of 0.
    if (build < 1 || build > 21999) return std::nullopt;
    return Check{"win", "Windows version", CheckState::info, "Windows 10",
                 "Microsoft ended regular support for Windows 10 in October 2025, so security updates are limited.",
                 "Check in settings whether this PC can move to Windows 11.", "update"};
}

}  // namespace diag
