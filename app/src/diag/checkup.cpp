/*
 * Reads the machine's state from the registry, firmware, displays, drives and power status and
 * turns it into a Report. The readers in the unnamed namespace fetch raw values, the functions
 * below them turn those values into texts and link ids, and checkup() joins both with the row
 * builders. A reader that fails gives an empty or default value, so the remaining steps still run.
 * Nothing is kept between calls, and the order of the steps in checkup() is the order of the parts
 * and rows in the answer.
 */
#include "app/src/diag/checkup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/src/diag/processes.h"
#include "app/src/diag/registry.h"
#include "app/src/diag/rows.h"
#include "app/src/diag/seek_penalty.h"
#include "app/src/gear/devices.h"
#include "app/src/text/text.h"
#include "lib/config/screens.h"
#include "platform/os/clock.h"
#include "platform/os/display.h"
#include "platform/os/drives.h"
#include "platform/os/env.h"
#include "platform/os/firmware.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/power.h"
#include "platform/os/text.h"

namespace diag {

namespace {

using os::reg::Root;
namespace fs = std::filesystem;

// The search resumes at the place of the cut, because the rest of the text has moved up to it.
// `what` must not be empty, or the loop would never end.
void erase_all(std::string& s, std::string_view what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// --- readings ---

constexpr std::string_view display_class = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\";

std::vector<GpuEntry> read_adapters() {
    std::vector<GpuEntry> out;
    // Tries the subkeys "0000" to "0015". A number that cannot be opened is skipped and does not
    // end the loop, since the numbering may have gaps.
    for (int n = 0; n < 16; ++n) {
        char num[8];
        std::snprintf(num, sizeof num, "%04d", n);
        auto key = reg_open(Root::hklm, std::string(display_class) + num);
        if (!key) continue;
        auto desc = reg_text(*key, "DriverDesc");
        if (!desc) continue;
        // Leaves out adapters that are not graphics cards, such as Microsoft's basic display
        // driver. The match is case-sensitive.
        if (contains(*desc, "Microsoft") || contains(*desc, "Remote") || contains(*desc, "Virtual")) continue;
        // One entry per description: two equal cards, or a leftover key of the same card, count
        // once, with the values of the lowest key number.
        if (std::any_of(out.begin(), out.end(), [&](const GpuEntry& g) { return g.desc == *desc; })) continue;
        out.push_back({*desc, reg_text(*key, "DriverVersion").value_or(""),
                       reg_number(*key, "HardwareInformation.qwMemorySize").value_or(0),
                       reg_text(*key, "DriverDate").value_or("")});
    }
    // checkup() takes the first entry as the main card, so the list must leave here sorted. A card
    // without a stored memory size has 0 and goes last.
    adapter_order(out);
    return out;
}

BoardValues read_board() {
    BoardValues b;
    auto key = reg_open(Root::hklm, "HARDWARE\\DESCRIPTION\\System\\BIOS");
    if (!key) return b;
    b.maker = reg_text(*key, "BaseBoardManufacturer").value_or("");
    b.product = reg_text(*key, "BaseBoardProduct").value_or("");
    b.bios_version = reg_text(*key, "BIOSVersion").value_or("");
    b.bios_date = reg_text(*key, "BIOSReleaseDate").value_or("");
    return b;
}

std::vector<MemoryModule> read_modules() {
    constexpr std::size_t limit = 1024 * 1024;
    auto t = os::firmware::table(os::firmware::rsmb, 0, limit);
    // Raw SMBIOS data starts with an 8-byte header, so fewer than 9 bytes hold no structure to
    // parse.
    if (!t || t->size() < 9) return {};
    return memory_modules(*t);
}

// StartupApproved: a value whose first byte has bit 0 set means switched off by the user.
bool switched_off(const std::optional<RegKey>& approval, std::string_view name) {
    // Without an approval key or value the entry counts as switched on.
    if (!approval) return false;
    auto v = reg_value(*approval, name);
    return v && !v->data.empty() && (v->data[0] & 1);
}

void add_unique(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

constexpr std::string_view approved_path = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";

std::vector<std::string> read_startup() {
    struct Source {
        Root root;
        std::string_view path, approval;
    };
    // Each Run key is paired with the approval key under the same root; the 32-bit one has its
    // switches in "Run32".
    const Source sources[] = {
        {Root::hkcu, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Run"},
        {Root::hklm, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Run"},
        {Root::hklm, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Run32"},
    };
    std::vector<std::string> names;
    for (auto& s : sources) {
        auto values = os::reg::value_names(s.root, s.path);
        if (!values) continue;
        auto approval = reg_open(s.root, std::string(approved_path) + std::string(s.approval));
        // Counts every value looked at, including those passed over below, so the limit bounds the
        // work and not the number of names found.
        std::size_t seen = 0;
        for (auto& name : *values) {
            if (++seen > 500) break;
            // names that would not fit RegEnumValueW's 1,024-character buffer are passed over
            if (os::to_utf16(name).size() >= 1024) continue;
            if (name.empty() || name == "SecurityHealth" || switched_off(approval, name)) continue;
            add_unique(names, name);
        }
    }
    auto appdata = os::env("APPDATA");
    // Without the folder's path the names from the registry still count.
    if (!appdata) return names;
    auto folder = os::path_of(*appdata) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
    std::error_code ec;
    std::vector<std::string> files;
    // A folder that cannot be opened gives no files, and an error midway ends the loop with the
    // files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(os::utf8_of(it->path().filename()));
    // Directory order is not guaranteed; sorting keeps the answer the same from call to call.
    std::sort(files.begin(), files.end());
    auto approval = reg_open(Root::hkcu, std::string(approved_path) + "StartupFolder");
    for (auto& file : files) {
        // The approval values are named after the full file name, so this lookup must come before
        // ".lnk" is cut off.
        if (os::iequals_ascii(file, "desktop.ini") || switched_off(approval, file)) continue;
        std::string name = file;
        while (name.ends_with(".lnk")) name.resize(name.size() - 4);
        // A program already listed from a Run key under the same name is not listed twice.
        add_unique(names, std::move(name));
    }
    return names;
}

MouseSettings read_mouse() {
    MouseSettings m;
    auto key = reg_open(Root::hkcu, "Control Panel\\Mouse");
    if (!key) return m;
    // Tells a missing key apart from a key whose values are missing.
    m.key = true;
    m.speed = reg_text(*key, "MouseSpeed");
    m.sensitivity = reg_text(*key, "MouseSensitivity");
    return m;
}

std::string windows_drive() {
    auto d = os::env("SystemDrive");
    return d ? *d : std::string("C:");
}

std::vector<SpaceDrive> read_drives() {
    auto windows = text::upper(windows_drive());
    std::vector<SpaceDrive> out;
    for (auto& d : os::drives::list()) {
        // Only fixed drives with known sizes and at least 8 GiB (8,589,934,592 bytes) in total
        // count, which leaves out small partitions.
        if (d.type != os::drives::Type::fixed || !d.sizes_known || d.total < (8ull << 30)) continue;
        // Two characters, as in "C:", the form in which windows_drive() gives the Windows drive
        // for the comparison below.
        auto name = d.root.substr(0, 2);
        out.push_back({name, d.free, d.total, seek_penalty(name), name == windows});
    }
    return out;
}

YearMonth today() {
    auto d = os::local_date();
    return {d.year, d.month};
}

}  // namespace

// --- parts ---

std::string processor_part(std::string name) {
    // For example, "Intel(R) Core(TM) i7-9700 CPU @ 3.60GHz" becomes "Intel Core i7-9700 @
    // 3.60GHz".
    erase_all(name, "(R)");
    erase_all(name, "(TM)");
    erase_all(name, " CPU");
    return name;
}

void adapter_order(std::vector<GpuEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const GpuEntry& a, const GpuEntry& b) { return a.memory > b.memory; });
}

std::string graphics_part(const GpuEntry& top) {
    constexpr std::uint64_t gib = 1ull << 30;
    // Also covers a size of 0, which stands for a size that could not be read.
    if (top.memory < gib) return top.desc;
    auto gb = std::llround(double(top.memory) / double(gib));
    return top.desc + " (" + std::to_string(gb) + " GB)";
}

// The trim removes the space left over when one text is missing; with both missing the result is
// "" and checkup() leaves the part out.
std::string motherboard_part(const BoardValues& b) { return text::trim(b.maker + " " + b.product); }

std::string bios_part(const BoardValues& b) {
    // A date without a version is not shown.
    if (b.bios_version.empty()) return "";
    return b.bios_date.empty() ? b.bios_version : b.bios_version + " (" + b.bios_date + ")";
}

std::string memory_part(const std::vector<MemoryModule>& modules, std::uint64_t total_phys) {
    std::uint64_t gb = 0;
    std::string_view kind;
    // The modules give the installed size, so they are preferred over the total Windows reports.
    // Sizes are added before the division, and the first module's kind stands for all: two of
    // 8,192 MB give 16 GB.
    if (!modules.empty()) {
        std::uint64_t mb = 0;
        for (auto& m : modules) mb += m.size_mb;
        gb = mb / 1024;
        kind = modules[0].kind;
    } else {
        constexpr std::uint64_t gib = 1ull << 30;
        // Windows reports a little less than is installed, because firmware reserves some, so a
        // started GiB counts in full: 17,100,000,000 bytes are 15.9 GiB and give 16.
        gb = total_phys / gib + (total_phys % gib ? 1 : 0);
    }
    // Reached when nothing could be read, or when the modules add up to less than 1,024 MB.
    if (gb == 0) return "";
    return text::trim(std::to_string(gb) + " GB " + std::string(kind));
}

std::uint32_t parse_build(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + std::uint64_t(c - '0');
        // Checking after every digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is. "4294967296" gives 0.
        if (v > 0xFFFFFFFFull) return 0;
    }
    return std::uint32_t(v);
}

std::string windows_part(std::uint32_t build, std::string_view display_version) {
    if (build == 0) return "";
    // Windows 11 starts at build 22000: build 22631 with "23H2" gives "Windows 11 23H2", and 19045
    // with "22H2" gives "Windows 10 22H2".
    return text::trim(std::string("Windows ") + (build > 21999 ? "11" : "10") + " " + std::string(display_version));
}

std::string screens_part(std::size_t count) {
    if (count == 0) return "";
    return count == 1 ? "1 screen" : std::to_string(count) + " screens";
}

std::optional<std::string> gpu_link(std::string_view desc) {
    // Lower case makes the words below match in any spelling. The first match wins, and an unknown
    // maker gives no link.
    auto d = text::lower(desc);
    if (contains(d, "nvidia") || contains(d, "geforce")) return "gpu:nvidia";
    if (contains(d, "amd") || contains(d, "radeon")) return "gpu:amd";
    if (contains(d, "intel")) return "gpu:intel";
    return std::nullopt;
}

std::optional<std::string> bios_link(std::string_view maker) {
    auto m = text::lower(maker);
    // Words match anywhere in the name, and the first hit decides: "ASUSTeK COMPUTER INC." gives
    // "bios:asus". A new maker whose name contains another's word has to be tested above it.
    auto has = [&](std::string_view w) { return contains(m, w); };
    if (has("asus")) return "bios:asus";
    if (has("micro-star") || has("msi")) return "bios:msi";
    if (has("gigabyte")) return "bios:gigabyte";
    if (has("asrock")) return "bios:asrock";
    if (has("dell") || has("alienware")) return "bios:dell";
    if (has("hp") || has("hewlett")) return "bios:hp";
    if (has("lenovo")) return "bios:lenovo";
    if (has("acer")) return "bios:acer";
    return std::nullopt;
}

// --- monitors ---

void screen_order(std::vector<MonitorEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const MonitorEntry& a, const MonitorEntry& b) {
        // The primary screen leads even when another lies to its left: a second screen at x =
        // -1920 still comes after the primary at 0.
        if (a.primary != b.primary) return a.primary;
        return a.x < b.x;
    });
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> display_modes(std::string_view device) {
    auto cur = os::display::current(device);
    if (!cur) return std::nullopt;
    // Starting from the current rate keeps the highest from falling below it, even when no listed
    // mode matches.
    std::uint32_t max_hz = cur->hz;
    // The list ends at the first index without a mode; the bound stops the loop if a driver never
    // reports an end.
    for (std::uint32_t i = 0; i < 5000; ++i) {
        auto m = os::display::mode(device, i);
        if (!m) break;
        // Only modes of the current resolution count: a screen running 2560x1440 at 60 Hz gains
        // nothing from a 144 Hz mode at 1920x1080.
        if (m->width == cur->width && m->height == cur->height) max_hz = std::max(max_hz, m->hz);
    }
    return std::pair{cur->hz, max_hz};
}

std::vector<ScreenRate> screen_rates(
    std::vector<MonitorEntry> list,
    const std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::string_view)>& modes) {
    // Must come before the loop, since the names are taken from the sorted positions.
    screen_order(list);
    std::vector<ScreenRate> out;
    for (std::size_t p = 0; p < list.size(); ++p) {
        auto r = modes(list[p].device);
        // Windows uses the rates 0 and 1 for the hardware's default, which tells nothing about the
        // real rate.
        if (!r || r->first <= 1) continue;
        // The number is the place in the full list, so a skipped screen leaves a gap: with three
        // screens and the second unreadable, the names are "Main screen" and "Screen 3".
        out.push_back({list[p].primary ? std::string("Main screen") : "Screen " + std::to_string(p + 1), r->first,
                       std::max(r->first, r->second), list[p].primary});
    }
    return out;
}

std::vector<ScreenRate> monitors() {
    std::vector<MonitorEntry> list;
    for (auto& s : win::screens::list()) list.push_back({s.name, s.x, s.primary});
    return screen_rates(std::move(list), display_modes);
}

// --- the checkup ---

Report checkup() {
    Report r;
    // These two helpers drop empty texts and absent rows, so the steps below can pass on whatever
    // they got.
    auto part = [&](std::string_view name, std::string value) {
        if (!value.empty()) r.parts.push_back({name, std::move(value)});
    };
    auto row = [&](std::optional<Check> c) {
        if (c) r.checks.push_back(std::move(*c));
    };

    // 1. processor
    if (auto cpu = reg_open(Root::hklm, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"))
        if (auto name = reg_text(*cpu, "ProcessorNameString")) part("Processor", processor_part(*name));
    // 2. adapters
    auto adapters = read_adapters();
    if (!adapters.empty()) part("Graphics", graphics_part(adapters[0]));
    // 3. board
    auto board = read_board();
    part("Motherboard", motherboard_part(board));
    part("BIOS", bios_part(board));
    // 4. memory
    auto mem = os::memory_status();
    auto modules = read_modules();
    // Without a memory status the total is 0, and with no modules either the part is left out.
    part("Memory", memory_part(modules, mem ? mem->total_phys : 0));
    // 5. Windows
    std::uint32_t build = 0;
    if (auto nt = reg_open(Root::hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")) {
        // A build that cannot be read stays 0, which leaves out the Windows part; the game and
        // Windows rows further down get the same number.
        build = parse_build(reg_text(*nt, "CurrentBuildNumber").value_or(""));
        part("Windows", windows_part(build, reg_text(*nt, "DisplayVersion").value_or("")));
    }
    // 6. screens
    auto screens = monitors();
    part("Screens", screens_part(screens.size()));
    // 7. power status (unknown: no battery known, not on battery)
    auto power = os::power::status().value_or(os::power::Status{255, 255, 255});
    // 8.
    row(row_hz(screens));
    row(row_ram(modules, board.maker, power.battery_flag));
    row(row_load(mem ? mem->load : 0));
    row(row_start(read_startup()));
    // 9, 10.
    auto now = today();
    if (!adapters.empty()) {
        // The adapter row and the BIOS row share one date, so a month change during the checkup
        // cannot set them apart.
        row(row_gpu(adapters[0], now));
        if (auto l = gpu_link(adapters[0].desc)) r.links["gpu"] = *l;
    }
    if (auto l = bios_link(board.maker)) r.links["bios"] = *l;
    r.board = board.maker;
    // 11.
    std::vector<std::string_view> exes;
    for (auto& rec : recorders()) exes.push_back(rec.exe);
    // The row is left out only when the processes cannot be listed; an empty list still goes to
    // row_rec.
    if (auto running = find_processes(exes)) {
        // Both stay empty when the key or the value is missing, which is not the same as a stored
        // 0.
        std::optional<std::uint64_t> historical, app;
        if (auto dvr = reg_open(Root::hkcu, "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR")) {
            historical = reg_number(*dvr, "HistoricalCaptureEnabled");
            app = reg_number(*dvr, "AppCaptureEnabled");
        }
        row(row_rec(*running, game_bar_recording(historical, app)));
    }
    row(row_accel(read_mouse()));
    if (auto g = row_gear(gear::devices())) {
        if (g->link) r.links["gear"] = *g->link;
        row(std::move(g->check));
    }
    // 12.
    row(row_bios(board, now));
    row(row_space(read_drives()));
    row(row_drive(seek_penalty(windows_drive())));
    std::optional<std::uint32_t> data1;
    // Puts the first four bytes together, lowest first, as the first field of the plan's GUID: 1,
    // 2, 3, 4 give 0x04030201. The last byte is widened to unsigned before its shift so that it
    // does not land in a sign bit.
    if (auto g = os::power::active_scheme()) data1 = std::uint32_t((*g)[0] | (*g)[1] << 8 | (*g)[2] << 16 | std::uint32_t((*g)[3]) << 24);
    row(row_power(data1, power.ac_line, power.battery_flag));
    std::optional<std::uint64_t> game_mode;
    if (auto gb = reg_open(Root::hkcu, "Software\\Microsoft\\GameBar")) game_mode = reg_number(*gb, "AutoGameModeEnabled");
    row(row_game(build, game_mode));
    row(row_up(os::uptime_ms()));
    row(row_win(build));
    return r;
}

nlohmann::ordered_json to_json(const Report& r) {
    nlohmann::ordered_json j;
    // Arrays and objects are created explicitly so that empty ones come out as [] and {}, not
    // null.
    auto parts = nlohmann::ordered_json::array();
    for (auto& p : r.parts) parts.push_back({{"name", p.name}, {"value", p.value}});
    j["parts"] = std::move(parts);
    j["checks"] = to_json(r.checks);
    auto links = nlohmann::ordered_json::object();
    for (auto& [k, v] : r.links) links[k] = v;
    j["links"] = std::move(links);
    j["board"] = r.board;
    return j;
}

}  // namespace diag
