// The busiest programs: walking the kernel's records, shares from two snapshots, grouping, order,
// names, the description cache and the traffic rates.
#include "app/src/mon/procs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/process_info.h"

namespace {

using namespace mon;
namespace rec = os::proc::record;

// Kernel records as NtQuerySystemInformation lays them out, names after each record.
struct Records {
    // One process in readable form; build() turns the rows into the raw byte layout.
    struct R {
        std::uint32_t pid;
        std::u16string name;
        std::int64_t create, user, kernel;
        std::uint64_t ws;
    };
    std::vector<R> rows;
    // The records hold absolute addresses into the returned vector's own storage. Returning or
    // moving the vector keeps that storage, but a copy would still point into the old block, so
    // parse the very buffer that build() returned.
    std::vector<std::byte> build(bool name_outside = false) const {
        std::size_t size = 0;
        // Names take two bytes per unit, rounded up to a multiple of 8 so that the next record
        // starts aligned: the 11 units of "Discord.exe" are 22 bytes and take 24. The loop below
        // must use the same formula, or the records would overrun the buffer.
        for (auto& r : rows) size += rec::size + ((r.name.size() * 2 + 7) & ~std::size_t(7));
        std::vector<std::byte> b(size);
        std::size_t at = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& r = rows[i];
            std::size_t next = rec::size + ((r.name.size() * 2 + 7) & ~std::size_t(7));
            // Copies exactly as many bytes as the argument's type has, so the casts in the calls
            // below set the width of each field.
            auto put = [&](std::size_t off, auto v) { std::memcpy(b.data() + at + off, &v, sizeof v); };
            // Holds the distance to the next record, and zero in the last one ends the walk.
            put(rec::next, std::uint32_t(i + 1 < rows.size() ? next : 0));
            put(rec::create_time, r.create);
            put(rec::user_time, r.user);
            put(rec::kernel_time, r.kernel);
            // The length is in bytes, not in UTF-16 units.
            put(rec::name_length, std::uint16_t(r.name.size() * 2));
            auto ptr = reinterpret_cast<std::uintptr_t>(b.data() + at + rec::size);
            if (name_outside) ptr += size;  // a name that points past the buffer
            put(rec::name_buffer, std::uint64_t(r.name.empty() ? 0 : ptr));
            put(rec::pid, std::uint64_t(r.pid));
            put(rec::working_set, r.ws);
            std::memcpy(b.data() + at + rec::size, r.name.data(), r.name.size() * 2);
            at += next;
        }
        return b;
    }
};

TEST(MonProcs, WalksTheKernelRecords) {
    // The rows cover an empty name, plain names and a non-ASCII one that must come out as UTF-8.
    // The last has the largest possible user time, so adding its kernel time would overflow.
    Records r{{{0, u"", 0, 0, 0, 8192},
               {4, u"System", 11, 300, 700, 1 << 20},
               {4410, u"Discord.exe", 22, 5, 6, 420ull << 20},
               {5120, u"\u00e9diteur.exe", 33, std::numeric_limits<std::int64_t>::max(), 10, 0}}};
    auto buf = r.build();
    auto p = parse_processes(buf);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].pid, 0u);
    EXPECT_EQ(p[0].name, "");
    EXPECT_EQ(p[1].name, "System");
    // User and kernel time are added: 300 + 700.
    EXPECT_EQ(p[1].cpu_time, 1000);
    EXPECT_EQ(p[1].working_set, 1u << 20);
    EXPECT_EQ(p[2].create_time, 22);
    EXPECT_EQ(p[2].pid, 4410u);
    EXPECT_EQ(p[3].name, "\xC3\xA9" "diteur.exe");
    EXPECT_EQ(p[3].cpu_time, std::numeric_limits<std::int64_t>::max());  // the sum saturates

    // names that do not lie inside the buffer are left empty; the records still count
    auto outside = r.build(true);
    auto q = parse_processes(outside);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[2].name, "");
    EXPECT_EQ(q[2].pid, 4410u);

    // a buffer cut inside a record ends the walk before it
    buf.resize(buf.size() - 300);
    // Shrinking a vector does not reallocate it, so the name addresses of the remaining records
    // still point into this buffer.
    EXPECT_EQ(parse_processes(buf).size(), 3u);
    EXPECT_TRUE(parse_processes({}).empty());
    // Too short for even one record, so nothing may be read from it.
    std::vector<std::byte> tiny(100);
    EXPECT_TRUE(parse_processes(tiny).empty());
}

TEST(MonProcs, LongNamesAreCutAt260Units) {
    // Each "a" is one UTF-16 unit and one UTF-8 byte, so the cut shows directly in the result's
    // length.
    Records r{{{9, std::u16string(300, u'a'), 0, 0, 0, 0}}};
    auto buf = r.build();
    EXPECT_EQ(parse_processes(buf)[0].name, std::string(260, 'a'));
}

// Takes the fields in an order handy for tests; memory is given in MiB and shifted to bytes.
// create defaults to 1 so that the same id in two snapshots counts as the same process. Pass
// different values to model a reused id.
ProcInfo proc(std::uint32_t pid, std::string name, std::int64_t cpu, std::uint64_t mib = 0, std::int64_t create = 1) {
    return {std::move(name), create, cpu, mib << 20, pid};
}

// 4 cores over 1000 ms: 4,000,000 (100 ns) is 10% of the machine
constexpr std::int64_t ten_percent = 4'000'000;

TEST(MonProcs, GroupsByNameAcrossTwoSnapshots) {
    std::vector<ProcInfo> a = {proc(1, "Discord.exe", 1000), proc(2, "discord.exe", 1000), proc(3, "Discord.exe", 1000),
                               proc(7, "chrome.exe", 500)};
    std::vector<ProcInfo> b = {proc(1, "Discord.exe", 1000 + ten_percent, 200), proc(2, "discord.exe", 1000 + ten_percent / 2, 150),
                               proc(3, "Discord.exe", 1000 + ten_percent / 4, 70), proc(7, "chrome.exe", 500 + ten_percent / 10, 900),
                               proc(0, "Idle", ten_percent * 9), proc(8, "", ten_percent)};
    // The three Discord processes form one group although one is spelled in lower case. Their
    // shares add up as 10 + 5 + 2.5 = 17.5, and their memory as 200 + 150 + 70 = 420.
    auto rows = busiest(a, b, 1000, 4);
    ASSERT_EQ(rows.size(), 2u);  // pid 0 and the nameless process are left out
    // The group shows the spelling of its first process.
    EXPECT_EQ(rows[0].exe, "Discord.exe");
    EXPECT_EQ(rows[0].name, "Discord");
    EXPECT_EQ(rows[0].count, 3u);
    EXPECT_EQ(rows[0].cpu, 17.5f);
    EXPECT_EQ(rows[0].mem_mb, 420u);
    EXPECT_EQ(rows[0].kind, "Overlay");
    EXPECT_EQ(rows[0].tip, "Discord's in-game overlay and hardware acceleration cost a little. You can turn both off in Discord's settings.");
    EXPECT_EQ(rows[1].exe, "chrome.exe");
    EXPECT_EQ(rows[1].cpu, 1.0f);
    EXPECT_EQ(rows[1].kind, std::nullopt);  // browsers get no advice
    EXPECT_EQ(rows[1].tip, std::nullopt);
}

TEST(MonProcs, SharesAtTheEdges) {
    struct Case {
        const char* what;
        std::vector<ProcInfo> a, b;
        std::uint64_t ms;
        float cpu;
    };
    // The whole machine offers 4 cores x 1000 ms = 40,000,000 units of 100 ns. A process missing
    // from the first snapshot is charged its full time, so 12,000,000 is 30%. If that snapshot is
    // empty, the same rule would charge whole lifetimes to a single second, so nothing is charged.
    // In the last case 80 + 80 is capped at 100.
    const Case cases[] = {
        {"started during the second: all its time", {proc(1, "x.exe", 5)}, {proc(2, "new.exe", ten_percent * 3)}, 1000, 30.0f},
        {"same id, another create time: a new process", {proc(2, "new.exe", 100, 0, 1)}, {proc(2, "new.exe", ten_percent, 0, 2)}, 1000, 10.0f},
        {"first snapshot failed: nothing is charged", {}, {proc(2, "x.exe", ten_percent * 3)}, 1000, 0.0f},
        {"no time passed", {proc(2, "x.exe", 0)}, {proc(2, "x.exe", ten_percent)}, 0, 0.0f},
        {"a time that went down", {proc(2, "x.exe", ten_percent)}, {proc(2, "x.exe", 10)}, 1000, 0.0f},
        {"one decimal, half away from zero", {proc(2, "x.exe", 0)}, {proc(2, "x.exe", 100'000)}, 1000, 0.3f},  // 0.25
        {"a group never passes 100", {proc(2, "x.exe", 0), proc(3, "x.exe", 0)},
         {proc(2, "x.exe", ten_percent * 8), proc(3, "x.exe", ten_percent * 8)}, 1000, 100.0f},
    };
    for (auto& c : cases) {
        auto rows = busiest(c.a, c.b, c.ms, 4);
        // A program with a zero share still gets its row.
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].cpu, c.cpu) << c.what;
    }
    // a machine reporting no processors is taken as one
    EXPECT_EQ(busiest({proc(2, "x.exe", 0)}, {proc(2, "x.exe", 1'000'000)}, 1000, 0)[0].cpu, 10.0f);
}

TEST(MonProcs, TwelveBusiestInOrder) {
    std::vector<ProcInfo> a, b;
    // Each step adds 40,000 units, which is 0.1% of the machine, and 1 MiB. app124 therefore ends
    // at 2.4% and app100 at 0.
    for (std::uint32_t i = 0; i < 25; ++i) {
        auto name = "app" + std::to_string(100 + i) + ".exe";
        a.push_back(proc(10 + i, name, 0));
        b.push_back(proc(10 + i, name, std::int64_t(i) * 40'000, i));
    }
    // the tie at the cut: same share, ordered by memory, then by executable name bytes
    b[5] = proc(15, "app105.exe", 22 * 40'000, 5);
    // Together with app122, which is at 2.2% already, this makes a four-way tie. Two of its
    // members also have equal memory, so the name has to decide between them.
    b[6] = proc(16, "App106.exe", 22 * 40'000, 5);
    a[6].name = "App106.exe";
    b[7] = proc(17, "app107.exe", 22 * 40'000, 90);
    a[7].name = "app107.exe";
    auto rows = busiest(a, b, 1000, 4);
    ASSERT_EQ(rows.size(), 12u);
    // four at 2.2: by memory (90, 22, 5, 5), then "A" before "a"
    const char* order[] = {"app124.exe", "app123.exe", "app107.exe", "app122.exe", "App106.exe", "app105.exe",
                           "app121.exe", "app120.exe", "app119.exe", "app118.exe", "app117.exe", "app116.exe"};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(rows[i].exe, order[i]) << i;
    EXPECT_EQ(rows[2].cpu, 2.2f);
    // Checks the descending order over the whole table, apart from the names listed above.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].cpu, rows[i].cpu);
}

TEST(MonProcs, PlainNames) {
    // Trailing ".exe" endings are removed first, then ".EXE", and there is no second pass.
    // "a.EXE.exe" therefore loses both and becomes "a", while "a.exe.EXE" keeps its ".exe". Mixed
    // case such as ".Exe" is not touched.
    for (auto [exe, name] : {std::pair{"Setup.EXE", "Setup"}, {"a.exe.exe", "a"}, {"Tool.Exe", "Tool.Exe"}, {"a.EXE.exe", "a"},
                             {"a.exe.EXE", "a.exe"}, {".exe", ""}, {"steam.exe", "steam"}, {"System", "System"}})
        EXPECT_EQ(plain_name(exe), name) << exe;
}

TEST(MonProcs, Rates) {
    // The counters are in bytes and the rate in units of 1024 bytes per second: 2,048,000 / 1024 =
    // 2000 over one second.
    EXPECT_EQ(rate_kbps(1000, 1000 + 2'048'000, 1000), 2000u);
    EXPECT_EQ(rate_kbps(5000, 4000, 1000), 0u);  // a counter that went down or was reset
    // Zero elapsed time gives a rate of 0 and must not reach a division.
    EXPECT_EQ(rate_kbps(0, 2'048'000, 0), 0u);
    EXPECT_EQ(rate_kbps(0, 2'048'000, 2000), 1000u);
    EXPECT_EQ(rate_kbps(0, ~0ull, 1), 0xFFFFFFFFu);  // no overflow on the way
}

TEST(MonProcs, Advice) {
    // Pins the size of the advice table, so adding or removing a name means changing this number
    // too.
    EXPECT_EQ(advised_names(), 42u);
    EXPECT_EQ(advise("chrome.exe"), std::nullopt);
    EXPECT_EQ(advise("Discord.exe"), std::nullopt);  // the caller lower-cases
    EXPECT_EQ(advise("nvidia overlay.exe")->kind, "Overlay");
    EXPECT_EQ(advise("msmpeng.exe")->kind, "Windows");
    EXPECT_EQ(advise("obs64.exe")->kind, "Recorder");
    EXPECT_EQ(advise("onedrive.exe")->kind, "Sync");
    EXPECT_EQ(advise("upc.exe")->tip, "A game launcher. Close it when you are not using its games.");
    EXPECT_EQ(advise("epicwebhelper.exe")->tip,
              "The Epic launcher can stay closed unless the game needs it. Turn off \"Run when my computer starts\" in its settings.");
}

TEST(MonProcs, DescriptionsAreKeptPerProcessNotPerId) {
    Descriptions d;
    int lookups = 0;
    // The running count goes into the text, so an expected "#1" or "#2" tells which lookup
    // produced the name. Id 30 plays a process whose description cannot be read.
    auto lookup = [&](std::uint32_t pid) -> std::optional<std::string> {
        ++lookups;
        if (pid == 30) return std::nullopt;
        return "Program " + std::to_string(pid) + " #" + std::to_string(lookups);
    };
    std::vector<Proc> rows(3);
    rows[0].exe = "GAME.exe";
    rows[0].name = "GAME";
    rows[1].exe = "tool.exe";
    rows[1].name = "tool";
    rows[2].exe = "gone.exe";
    rows[2].name = "gone";
    // The order matters: a row is described by the first process with its name. Id 0 therefore
    // hides id 30 for tool.exe, and id 20 comes before id 21 for game.exe.
    std::vector<ProcInfo> b = {proc(0, "tool.exe", 0), proc(20, "game.exe", 0, 0, 100), proc(21, "Game.exe", 0), proc(30, "tool.exe", 0)};
    d.name_rows(rows, b, lookup);
    EXPECT_EQ(rows[0].name, "Program 20 #1");  // the first process with that exe, ASCII case ignored
    EXPECT_EQ(rows[1].name, "tool");           // its first process has id 0: skipped
    EXPECT_EQ(rows[2].name, "gone");           // no such process
    // One call in total: the rows for id 0 and for the vanished program must not cause a lookup.
    EXPECT_EQ(lookups, 1);

    // the same process again: remembered; the id reused by a newer program: asked afresh
    rows[0].name = "GAME";
    // The name was reset just before, so the old text can come from the cache alone; a new lookup
    // would have returned "#2".
    d.name_rows(rows, b, lookup);
    EXPECT_EQ(rows[0].name, "Program 20 #1");
    // The id stays 20 and only the creation time changes, which shows that both identify a
    // remembered description.
    b[1].create_time = 200;
    d.name_rows(rows, b, lookup);
    EXPECT_EQ(rows[0].name, "Program 20 #2");
    EXPECT_EQ(lookups, 2);

    // a failed lookup is remembered too
    std::vector<Proc> one(1);
    one[0].exe = one[0].name = "tool.exe";
    // Without the id 0 entry, id 30 is now the first tool.exe and its lookup fails.
    std::vector<ProcInfo> b2 = {proc(30, "tool.exe", 0)};
    d.name_rows(one, b2, lookup);
    d.name_rows(one, b2, lookup);
    // Two calls added a single lookup. Without the remembered failure, each measurement would ask
    // again.
    EXPECT_EQ(lookups, 3);
    EXPECT_EQ(one[0].name, "tool.exe");
}

TEST(MonProcs, DescriptionCacheIsEmptiedPast400) {
    Descriptions d;
    auto lookup = [](std::uint32_t) -> std::optional<std::string> { return "x"; };
    // Each pass is a measurement with one new process. The last one starts with 400 entries, which
    // is not yet past the limit, and so ends with 401.
    for (std::uint32_t i = 1; i <= 401; ++i) {
        std::vector<Proc> rows(1);
        rows[0].exe = "a.exe";
        d.name_rows(rows, {proc(i, "a.exe", 0)}, lookup);
    }
    EXPECT_EQ(d.size(), 401u);  // emptied at the start of a measurement, not during one
    std::vector<Proc> rows(1);
    rows[0].exe = "a.exe";
    d.name_rows(rows, {proc(999, "a.exe", 0)}, lookup);
    // This measurement starts with 401 entries, so the cache is emptied first and then holds just
    // id 999.
    EXPECT_EQ(d.size(), 1u);
}

TEST(MonProcs, OneMeasurement) {
    using namespace std::chrono;
    // A hand-driven clock that moves only in s.sleep, so the test takes no real time and the
    // elapsed time is exact.
    steady_clock::time_point t{seconds(50)};
    int snapshots = 0, nets = 0;
    ProcSources s;
    // A count of zero must be treated as one core, both in the shares and in the reported number.
    s.cores = [] { return 0u; };
    s.now = [&] { return t; };
    // The requested pause is one second but the clock moves 1024 ms, so the results come out right
    // only if the code divides by measured time.
    s.sleep = [&](milliseconds d) {
        EXPECT_EQ(d, seconds(1));
        t += milliseconds(1024);
    };
    s.snapshot = [&] {
        ++snapshots;
        // Id and creation time are the same in both snapshots, so the difference is charged:
        // 1,024,000 of the 10,240,000 units that one core has in 1024 ms is 10%. Dividing by the
        // requested second would give 10.2.
        return std::vector<ProcInfo>{proc(5, "steam.exe", snapshots == 1 ? 0 : 1'024'000, 96, 7)};
    };
    // The pair holds bytes received, then bytes sent. The second reading is 1 MiB higher for the
    // first and lower for the other.
    s.net = [&]() -> std::pair<std::uint64_t, std::uint64_t> {
        ++nets;
        return nets == 1 ? std::pair{100ull, 900ull} : std::pair{100ull + 1024 * 1024, 800ull};
    };
    s.describe = [](std::uint32_t pid) -> std::optional<std::string> {
        EXPECT_EQ(pid, 5u);
        return "Steam";
    };
    auto table = process_table(s);
    EXPECT_EQ(snapshots, 2);
    EXPECT_EQ(table.cores, 1u);
    ASSERT_EQ(table.procs.size(), 1u);
    EXPECT_EQ(table.procs[0].cpu, 10.0f);
    EXPECT_EQ(table.down_kbps, 1000u);  // 1 MiB over 1.024 s
    EXPECT_EQ(table.up_kbps, 0u);       // the sent counter went down
    // Compares the whole text, which fixes the key order and the form of the numbers as well as
    // the values.
    EXPECT_EQ(to_json(table).dump(),
              R"({"procs":[{"name":"Steam","exe":"steam.exe","cpu":10.0,"mem_mb":96,"count":1,"kind":"Launcher",)"
              R"("tip":"Steam's overlay and downloads can run while you play. Pause downloads in Steam before a match."}],)"
              R"("down_kbps":1000,"up_kbps":0,"cores":1})");
}

TEST(MonProcs, JsonOfOddShares) {
    ProcTable t;
    Proc p;
    p.name = p.exe = "x";
    p.cpu = 0.1f;
    t.procs = {p};
    // JSON has no NaN, so such a share must come out as null and leave the document valid.
    p.cpu = std::numeric_limits<float>::quiet_NaN();
    t.procs.push_back(p);
    auto j = to_json(t);
    EXPECT_EQ(j["procs"][0]["cpu"].dump(), "0.1");  // not 0.10000000149011612
    EXPECT_TRUE(j["procs"][1]["cpu"].is_null());
    // A program without advice keeps both keys with null values; they are not left out.
    EXPECT_TRUE(j["procs"][0]["kind"].is_null());
    EXPECT_TRUE(j["procs"][0]["tip"].is_null());
}

}  // namespace
