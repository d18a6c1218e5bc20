/*
 * Measures which programs keep the PC busy and how fast the network moves. process_table drives
 * one measurement: it takes a process snapshot on each side of a one-second sleep, and busiest
 * matches the two by process id and create time, sums the differences per executable name and
 * keeps the top rows. name_rows then swaps in file descriptions from a cache shared by the whole
 * process, and rate_kbps turns the two network totals into rates. The measured elapsed time, not
 * the nominal second, divides both the processor and the network figures.
 */
#include "app/src/mon/procs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <thread>
#include <unordered_map>

#include "app/src/mon/text.h"
#include "app/src/text/text.h"
#include "platform/os/netif.h"
#include "platform/os/process.h"
#include "platform/os/process_info.h"
#include "platform/os/processor.h"
#include "platform/os/text.h"
#include "platform/os/version_info.h"

namespace mon {

namespace {

constexpr std::string_view epic_tip =
    "The Epic launcher can stay closed unless the game needs it. Turn off \"Run when my computer starts\" in its "
    "settings.";

struct Group {
    std::string_view kind, tip;
};

// The known table refers to these entries by position, so inserting or reordering one means
// renumbering the indexes there.
const Group groups[] = {
    {"Recorder", "A recorder or overlay. Recording costs frames, so close it when you do not need it."},
    {"Overlay", "Overwolf, an overlay platform. It only records if a clipping app inside it, like Outplayed, is switched on."},
    {"Overlay", "Xbox Game Bar. Background recording can cost frames. Turn it off in Settings, Gaming, Captures."},
    {"Overlay", "AMD's overlay and recording. Turn off instant replay in AMD Software if you do not use it."},
    {"Overlay",
     "NVIDIA's overlay and instant replay record in the background. Turn off instant replay in the NVIDIA app if you do "
     "not use it."},
    {"Overlay",
     "Discord's in-game overlay and hardware acceleration cost a little. You can turn both off in Discord's settings."},
    {"Windows", "Windows Update is working. Let it finish, or pause updates for a week in Settings."},
    {"Windows", "Microsoft Defender. If it is busy, a scan may be running. It is safe to let it finish."},
    {"Windows",
     "Windows Search is indexing files. It slows down by itself when you are busy, and finishes on its own."},
    {"Sync", "OneDrive syncing uses the disk and network. Pause syncing from its tray icon while you play."},
    {"Launcher", "A game launcher. Close it when you are not using its games."},
    {"Launcher", epic_tip},
    {"Launcher", "Steam's overlay and downloads can run while you play. Pause downloads in Steam before a match."},
};

// Names must be lower case, since advise compares them exactly. The number is an index into
// groups: discord.exe has 5, the sixth entry.
const struct {
    std::string_view exe;
    std::size_t group;
} known[] = {
    {"obs64.exe", 0}, {"medal.exe", 0}, {"outplayed.exe", 0},
    {"overwolf.exe", 1},
    {"gamebar.exe", 2}, {"gamebarftserver.exe", 2}, {"gamebarpresencewriter.exe", 2}, {"xboxgamebarwidgets.exe", 2},
    {"broadcastdvrserver.exe", 2},
    {"amdrsserv.exe", 3}, {"radeonsoftware.exe", 3}, {"amdow.exe", 3},
    {"nvidia overlay.exe", 4}, {"nvidia share.exe", 4}, {"nvidia app.exe", 4}, {"nvidia web helper.exe", 4},
    {"nvcontainer.exe", 4},
    {"discord.exe", 5},
    {"tiworker.exe", 6}, {"trustedinstaller.exe", 6}, {"musnotification.exe", 6}, {"usocoreworker.exe", 6},
    {"msmpeng.exe", 7}, {"mpdefendercoreservice.exe", 7}, {"nissrv.exe", 7},
    {"searchindexer.exe", 8}, {"searchprotocolhost.exe", 8}, {"searchfilterhost.exe", 8},
    {"onedrive.exe", 9},
    {"battle.net.exe", 10}, {"eadesktop.exe", 10}, {"eabackgroundservice.exe", 10}, {"galaxyclient.exe", 10},
    {"riotclientservices.exe", 10}, {"ubisoftconnect.exe", 10}, {"upc.exe", 10},
    {"epicgameslauncher.exe", 11}, {"epicwebhelper.exe", 11}, {"epiconlineservicesuserhelper.exe", 11},
    {"steam.exe", 12}, {"steamwebhelper.exe", 12}, {"steamservice.exe", 12},
};

// Reads a field by copying its bytes, because a record offset need not be aligned for T. It checks
// no bounds: the caller must know that at + sizeof(T) lies inside b.
template <class T>
T load(std::span<const std::byte> b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum can only overflow when both operands have the same sign, so the sign of b alone tells
    // which end to clamp to.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

// A cpu share that sorts NaN below every number, so the order stays a strict weak one.
float sort_key(float v) { return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v; }

}  // namespace

// The views in the result point at string literals, so they stay valid for the whole run and Proc
// can hold them without copying.
std::optional<Advice> advise(std::string_view lower_exe) {
    for (auto& k : known)
        if (k.exe == lower_exe) return Advice{groups[k.group].kind, groups[k.group].tip};
    return std::nullopt;
}

std::size_t advised_names() { return std::size(known); }

std::vector<ProcInfo> parse_processes(std::span<const std::byte> b) {
    static_assert(sizeof(void*) == 8, "the kernel's x64 process records");
    namespace r = os::proc::record;
    std::vector<ProcInfo> out;
    // A record holds its name as an absolute address, so the buffer's own address is needed to
    // turn that into an offset. Parsing a copy of the buffer at another address would therefore
    // lose the names.
    auto base = reinterpret_cast<std::uintptr_t>(b.data());
    std::size_t at = 0;
    // The cap bounds the work even if the records advance by tiny steps.
    for (std::size_t n = 0; n < 8192; ++n) {
        // Testing at against the size first keeps the subtraction from wrapping. A record cut off
        // by the end of the buffer ends the walk, and the processes already read are kept.
        if (at > b.size() || b.size() - at < r::size) break;
        auto next = load<std::uint32_t>(b, at + r::next);
        ProcInfo p;
        p.create_time = load<std::int64_t>(b, at + r::create_time);
        p.cpu_time = saturating_add(load<std::int64_t>(b, at + r::user_time), load<std::int64_t>(b, at + r::kernel_time));
        p.working_set = load<std::uint64_t>(b, at + r::working_set);
        p.pid = std::uint32_t(load<std::uint64_t>(b, at + r::pid));
        // The length is in bytes: 14 means 7 UTF-16 units. Longer names are cut at 260 units.
        auto len = load<std::uint16_t>(b, at + r::name_length);
        auto ptr = load<std::uint64_t>(b, at + r::name_buffer);
        // the name must lie wholly inside the buffer the kernel filled
        std::size_t units = std::min<std::size_t>(len / 2, 260);
        // The order matters: ptr >= base must hold before ptr - base means anything, and the
        // offset must be within the size before the remainder can be taken. On failure the process
        // is still listed, with an empty name, and busiest skips it.
        if (ptr != 0 && units > 0 && ptr >= base && ptr - base <= b.size() && b.size() - (ptr - base) >= units * 2) {
            std::u16string name(units, u'\0');
            std::memcpy(name.data(), b.data() + (ptr - base), units * 2);
            p.name = os::to_utf8(name);
        }
        out.push_back(std::move(p));
        // next is the distance from this record to the following one, and zero marks the last.
        if (next == 0) break;
        at += next;
    }
    return out;
}

std::vector<ProcInfo> processes() {
    auto buf = os::proc::system_processes();
    if (!buf) return {};
    return parse_processes(*buf);
}

std::pair<std::uint64_t, std::uint64_t> net_bytes() {
    auto rows = os::net::if_table();
    if (!rows) return {0, 0};
    std::uint64_t in = 0, out = 0;
    for (auto& r : *rows) {
        // Both readings pass through the same filter. If an interface drops out between them, the
        // total can fall, and rate_kbps then reports 0 instead of a wrapped difference.
        if (r.if_type == 24 || !r.hardware || r.oper_status != 1) continue;
        in += r.in_octets;
        out += r.out_octets;
    }
    return {in, out};
}

// The two loops run in this order, so "a.EXE.exe" becomes "a" but "a.exe.EXE" becomes "a.exe".
// Mixed case such as ".Exe" is kept.
std::string plain_name(std::string_view exe) {
    while (exe.ends_with(".exe")) exe.remove_suffix(4);
    while (exe.ends_with(".EXE")) exe.remove_suffix(4);
    return std::string(exe);
}

// Rows come from b alone, and a only supplies the earlier processor times. A process that ended
// before b was taken therefore adds nothing.
std::vector<Proc> busiest(const std::vector<ProcInfo>& a, const std::vector<ProcInfo>& b, std::uint64_t elapsed_ms,
                          std::uint32_t cores) {
    if (cores == 0) cores = 1;
    // Keyed by id and create time, so a reused id is not charged against the time of the process
    // that had it before.
    std::map<std::pair<std::uint32_t, std::int64_t>, std::int64_t> before;
    for (auto& p : a) before.emplace(std::pair(p.pid, p.create_time), p.cpu_time);

    struct NameGroup {
        std::string exe;
        float share = 0;
        std::uint64_t bytes = 0;
        std::uint32_t count = 0;
    };
    std::vector<NameGroup> names;
    std::unordered_map<std::string, std::size_t> index;
    // Processor times are in 100 ns units, 10,000 to the millisecond. With 8 cores and 1,000 ms
    // the denominator is 80,000,000, so a process that used 4,000,000 units (0.4 s) gets 5 percent
    // of the machine.
    double denominator = double(cores) * double(elapsed_ms) * 10000.0;
    for (auto& p : b) {
        if (p.pid == 0 || p.name.empty()) continue;
        std::int64_t previous;
        // If the whole first snapshot is missing, the baseline is the current time and the share
        // is 0. Otherwise every process would be charged its lifetime total as if it had been used
        // in this interval.
        if (auto it = before.find({p.pid, p.create_time}); it != before.end())
            previous = it->second;
        else
            previous = a.empty() ? p.cpu_time : 0;  // started during the second: all its time counts
        float share = 0;
        // A zero interval would divide by zero, and a time that went backwards would give a
        // negative share. Both leave the share at 0, while the memory and the count are still
        // added.
        if (elapsed_ms != 0 && p.cpu_time >= previous)
            share = float(std::min(double(p.cpu_time - previous) * 100.0 / denominator, 100.0));
        auto key = text::lower(p.name);
        // names.size() is the position the new group will take, so the push must follow at once.
        // The map stores positions because growing the vector moves its elements. The group keeps
        // the first spelling seen in b.
        auto [it, fresh] = index.try_emplace(key, names.size());
        if (fresh) names.push_back({p.name});
        auto& g = names[it->second];
        g.share += share;
        g.bytes += p.working_set;
        ++g.count;
    }

    std::vector<Proc> rows;
    for (auto& g : names) {
        Proc r;
        r.exe = g.exe;
        r.name = plain_name(g.exe);
        if (auto adv = advise(text::lower(g.exe))) {
            r.kind = adv->kind;
            r.tip = adv->tip;
        }
        // Each process was capped on its own, but the sum of a group can still pass 100, so it is
        // capped again before rounding to one decimal: 12.34 becomes 12.3.
        r.cpu = std::round(std::min(g.share, 100.0f) * 10.0f) / 10.0f;
        // The shift turns bytes into whole MiB, so 157,286,400 bytes give 150.
        r.mem_mb = std::uint32_t(std::min<std::uint64_t>(g.bytes >> 20, 0xFFFFFFFFu));
        r.count = g.count;
        rows.push_back(std::move(r));
    }
    // Compares the rounded share, so programs that show the same percentage are ordered by memory
    // and then by name.
    std::stable_sort(rows.begin(), rows.end(), [](const Proc& x, const Proc& y) {
        float kx = sort_key(x.cpu), ky = sort_key(y.cpu);
        if (kx != ky) return kx > ky;
        if (x.mem_mb != y.mem_mb) return x.mem_mb > y.mem_mb;
        return x.exe < y.exe;
    });
    if (rows.size() > 12) rows.resize(12);
    return rows;
}

std::uint32_t rate_kbps(std::uint64_t first, std::uint64_t second, std::uint64_t elapsed_ms) {
    if (second < first || elapsed_ms == 0) return 0;
    std::uint64_t d = second - first;
    // d * 1000 / ms without overflowing
    std::uint64_t per_s = d / elapsed_ms * 1000 + d % elapsed_ms * 1000 / elapsed_ms;
    // The shift gives KiB. For 3,000,750 bytes in 1,500 ms, the quotient 2,000 gives 2,000,000 and
    // the remainder 750 gives 500; 2,000,500 bytes per second is 1,953 KiB.
    return std::uint32_t(std::min<std::uint64_t>(per_s >> 10, 0xFFFFFFFFu));
}

void Descriptions::name_rows(std::vector<Proc>& rows, const std::vector<ProcInfo>& b, const Lookup& lookup) {
    // The lock is held while lookup runs, so lookups happen one at a time and a lookup must not
    // call back into this object.
    std::lock_guard lock(mu_);
    // Checked once per call, before any row is added, so the cache can end a call somewhat above
    // 400.
    if (cache_.size() > 400) cache_.clear();
    for (auto& r : rows) {
        auto it = std::find_if(b.begin(), b.end(), [&](const ProcInfo& p) { return os::iequals_ascii(p.name, r.exe); });
        // With no usable process the row keeps the name busiest gave it.
        if (it == b.end() || it->pid == 0) continue;
        auto key = std::pair(it->pid, it->create_time);
        auto hit = cache_.find(key);
        // An empty answer is stored too, so a process without a description is not looked up again
        // at every measurement.
        if (hit == cache_.end()) hit = cache_.emplace(key, lookup(it->pid)).first;
        if (hit->second) r.name = *hit->second;
    }
}

std::size_t Descriptions::size() const {
    std::lock_guard lock(mu_);
    return cache_.size();
}

Descriptions& descriptions() {
    // Never deleted, so threads still running at exit can go on using it.
    static auto* d = new Descriptions;
    return *d;
}

std::optional<std::string> file_description(std::uint32_t pid) {
    auto path = os::proc::image_path(pid);
    if (!path || path->empty()) return std::nullopt;
    auto block = os::version::load(*path);
    if (!block) return std::nullopt;
    std::vector<std::string> langs;
    auto tr = os::version::query(*block, "\\VarFileInfo\\Translation");
    // The copy below takes four bytes, two 16-bit numbers, so a shorter value cannot be used.
    if (tr && tr->length > 3) {
        std::uint16_t pair[2];
        std::memcpy(pair, tr->data, 4);
        char hex[16];
        // Builds the name of the string table: the pair 0x0409, 0x04b0 becomes "040904b0".
        std::snprintf(hex, sizeof hex, "%04x%04x", unsigned(pair[0]), unsigned(pair[1]));
        langs.push_back(hex);
    } else {
        langs.push_back("040904b0");
    }
    // These are tried after the file's own first language pair, for files whose strings sit under
    // another key than they declare. A repeated entry only costs a second query.
    langs.push_back("040904b0");
    langs.push_back("040904e4");
    for (auto& l : langs) {
        auto v = os::version::query(*block, "\\StringFileInfo\\" + l + "\\FileDescription");
        if (!v || v->length <= 1) continue;
        auto desc = text::wide_text(static_cast<const char16_t*>(v->data), v->length);
        // A blank description does not end the search; the next language gets its turn.
        if (!desc.empty()) return text::first_chars(desc, 60);
    }
    return std::nullopt;
}

// The snapshot, net and describe members already have defaults in the struct. The three set here
// have none, and calling an empty std::function throws, so a hand-built ProcSources must fill
// them.
ProcSources ProcSources::system() {
    ProcSources s;
    s.cores = os::cpu::count;
    s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    return s;
}

ProcTable process_table(const ProcSources& src) {
    ProcTable t;
    t.cores = src.cores();
    if (t.cores == 0) t.cores = 1;
    auto net1 = src.net();
    auto t0 = src.now();
    auto a = src.snapshot();
    src.sleep(std::chrono::seconds(1));
    auto b = src.snapshot();
    // Timed with the clock because the sleep may overrun and the snapshots take time themselves. A
    // negative difference is raised to 0 before it becomes unsigned, where it would turn into a
    // huge interval.
    auto elapsed = std::uint64_t(std::max<std::int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(src.now() - t0).count(), 0));
    auto net2 = src.net();
    t.procs = busiest(a, b, elapsed, t.cores);
    // Runs after busiest has cut the list, so at most 12 processes are looked up. It needs b, the
    // snapshot the rows were made from.
    descriptions().name_rows(t.procs, b, src.describe);
    t.down_kbps = rate_kbps(net1.first, net2.first, elapsed);
    t.up_kbps = rate_kbps(net1.second, net2.second, elapsed);
    return t;
}

nlohmann::ordered_json to_json(const ProcTable& t) {
    auto procs = nlohmann::ordered_json::array();
    for (auto& p : t.procs) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["name"] = p.name;
        j["exe"] = p.exe;
        j["cpu"] = f32_json(p.cpu);
        j["mem_mb"] = p.mem_mb;
        j["count"] = p.count;
        // Programs without advice still get both keys, with null values.
        j["kind"] = p.kind ? nlohmann::ordered_json(*p.kind) : nlohmann::ordered_json(nullptr);
        j["tip"] = p.tip ? nlohmann::ordered_json(*p.tip) : nlohmann::ordered_json(nullptr);
        procs.push_back(std::move(j));
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["procs"] = std::move(procs);
    out["down_kbps"] = t.down_kbps;
    out["up_kbps"] = t.up_kbps;
    out["cores"] = t.cores;
    return out;
}

}  // namespace mon
