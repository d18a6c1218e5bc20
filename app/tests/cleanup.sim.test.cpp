// The clean-up on the simulated PC: a real folder tree below the simulated drive, file times fixed
// against a fixed clock, links, read-only and locked files, and the simulated Recycle Bin.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>

#include "app/src/cleanup/cleanup.h"
#include "app/src/cmd/dispatch.h"
#include "app/src/main/modes.h"
#include "app/tests/support/call.h"
#include "platform/os/files.h"
#include "platform/os/walk.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using cleanup::CleanSum;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr std::uint64_t UNIX_EPOCH = 116444736000000000ull;
constexpr std::uint64_t HOUR = 36'000'000'000ull;  // in file-time units
constexpr std::uint64_t NOW = UNIX_EPOCH + 1748736000ull * 10'000'000ull;  // 2025-06-01 00:00 UTC
constexpr const char* LOCAL = "Users/Player/AppData/Local";

void set_written(const fs::path& p, std::uint64_t ft) {
    std::uint64_t u = ft - UNIX_EPOCH;
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = time_t(u / 10'000'000);
    ts[0].tv_nsec = ts[1].tv_nsec = long(u % 10'000'000) * 100;
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << p;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A simulated PC whose drive is a fresh temporary folder, with %LOCALAPPDATA% pointing into it and
// the file system's clock fixed at NOW.
class Clean : public ::testing::Test {
protected:
    TempDir drive;
    ScopedEnv local{"LOCALAPPDATA", (drive.path() / LOCAL).string()};
    ScopedEnv system_drive{"SystemDrive", std::nullopt};

    void SetUp() override {
        auto m = sim::default_pc();
        m.drive = drive.path().string();
        m.clock.now = NOW;
        sim::reset(m);
        fs::create_directories(at("Temp"));
        fs::create_directories(at("CrashDumps"));
    }
    void TearDown() override { sim::reset(); }

    fs::path at(const std::string& below_local) const { return drive.path() / LOCAL / below_local; }

    // A file below %LOCALAPPDATA% written `written_h` hours before NOW and created `created_h` hours
    // before (negative: in the future).
    fs::path file(const std::string& rel, std::size_t size, double written_h, double created_h) {
        auto p = at(rel);
        testing_support::write(p, "");
        fs::resize_file(p, size);  // sparse: sizes are what count here
        set_written(p, std::uint64_t(double(NOW) - written_h * double(HOUR)));
        auto key = (fs::path(LOCAL) / rel).generic_string();
        sim::write([&](sim::Machine& m) { m.filesys.created[key] = std::uint64_t(double(NOW) - created_h * double(HOUR)); });
        return p;
    }
    fs::path file(const std::string& rel, std::size_t size, double age_h) { return file(rel, size, age_h, age_h); }

    fs::path folder(const std::string& rel, double written_h) {
        auto p = at(rel);
        fs::create_directories(p);
        set_written(p, std::uint64_t(double(NOW) - written_h * double(HOUR)));
        return p;
    }
};

void expect_sum(const CleanSum& s, std::uint64_t bytes, std::uint64_t files, std::uint64_t skipped) {
    EXPECT_EQ(s.bytes, bytes);
    EXPECT_EQ(s.files, files);
    EXPECT_EQ(s.skipped, skipped);
}

const CleanSum& item(const cleanup::CleanScan& s, const std::string& id) {
    for (auto& i : s.items)
        if (i.id == id) return i.sum;
    throw std::runtime_error("no item " + id);
}

// The main case: one tree with everything the rules must tell apart, scanned, then cleared.
TEST_F(Clean, TempKeepsWhatTheRulesKeepAndCountsWhatItCouldNotDelete) {
    TempDir outside;  // a folder outside the item folders that links point to
    testing_support::write(outside / "precious.txt", "keep me");
    set_written(outside / "precious.txt", NOW - 1000 * HOUR);
    fs::create_directories(outside / "dir");
    testing_support::write(outside / "dir" / "inner.txt", "keep me too");
    set_written(outside / "dir" / "inner.txt", NOW - 1000 * HOUR);

    file("Temp/old.log", 100, 25);                     // both times 25 h old: goes
    file("Temp/copied.tmp", 10, 24 * 7, 23);           // written a week ago, created 23 h ago: kept
    file("Temp/fresh.tmp", 20, 1);                     // kept
    file("Temp/future.tmp", 30, -5);                   // dated in the future: kept
    auto ro = file("Temp/readonly.tmp", 40, 48);       // old but read-only: skipped
    ::chmod(ro.c_str(), 0444);
    auto held = file("Temp/held.tmp", 50, 48);         // old but held open by another program: skipped
    file("Temp/nested/a/b/deep.bin", 300, 30);         // nested and old: goes
    file("Temp/nested/keep/fresh.bin", 7, 2);          // keeps its folder
    fs::create_symlink(outside / "precious.txt", at("Temp/link-to-file"));
    fs::create_symlink(outside / "dir", at("Temp/link-to-dir"));
    // folders dated last (writing into them changed their times)
    folder("Temp/nested/a/b", 26);
    folder("Temp/nested/a", 26);
    folder("Temp/nested/keep", 26);
    folder("Temp/nested/young", 3);  // empty but younger than a day: stays
    folder("Temp/nested/old-empty", 30);
    folder("Temp/nested", 40);

    int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);

    auto scan = cleanup::scan();
    expect_sum(item(scan, "temp"), 100 + 40 + 50 + 300, 4, 0);

    auto cleared = cleanup::clear(std::vector<std::string>{"temp"});
    expect_sum(cleared, 100 + 300, 2, 2);
    ::close(fd);

    struct Expect {
        const char* path;
        bool stays;
    };
    const Expect after[] = {
        {"Temp", true},
        {"Temp/old.log", false},
        {"Temp/copied.tmp", true},
        {"Temp/fresh.tmp", true},
        {"Temp/future.tmp", true},
        {"Temp/readonly.tmp", true},
        {"Temp/held.tmp", true},
        {"Temp/nested/a/b/deep.bin", false},
        {"Temp/nested/a/b", false},
        {"Temp/nested/a", false},
        {"Temp/nested/keep/fresh.bin", true},
        {"Temp/nested/keep", true},
        {"Temp/nested/young", true},
        {"Temp/nested/old-empty", false},
        {"Temp/nested", true},
        {"Temp/link-to-file", true},
        {"Temp/link-to-dir", true},
    };
    for (auto& e : after) EXPECT_EQ(present(at(e.path)), e.stays) << e.path;
    EXPECT_EQ(*os::read_file(outside / "precious.txt"), "keep me");
    EXPECT_EQ(*os::read_file(outside / "dir" / "inner.txt"), "keep me too");

    // what the clearing left is what a new scan finds
    expect_sum(item(cleanup::scan(), "temp"), 40 + 50, 2, 0);
}

TEST_F(Clean, CrashDumpsGoAtAnyAgeButNotFromTheFuture) {
    file("CrashDumps/game.exe.1234.dmp", 4096, 0.01);
    file("CrashDumps/tool.exe.99.dmp", 1000, -1);  // stamped in the future
    file("CrashDumps/sub/old.dmp", 10, 5);
    folder("CrashDumps/sub", 1);
    folder("CrashDumps/empty-now", 0);
    folder("CrashDumps/empty-future", -2);

    expect_sum(item(cleanup::scan(), "crash"), 4096 + 10, 2, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"crash"}), 4096 + 10, 2, 0);
    EXPECT_FALSE(present(at("CrashDumps/game.exe.1234.dmp")));
    EXPECT_TRUE(present(at("CrashDumps/tool.exe.99.dmp")));
    EXPECT_FALSE(present(at("CrashDumps/sub")));
    EXPECT_FALSE(present(at("CrashDumps/empty-now")));
    EXPECT_TRUE(present(at("CrashDumps/empty-future")));
    EXPECT_TRUE(present(at("CrashDumps")));  // the top folder itself is never removed
}

TEST_F(Clean, FoldersDeeperThanFortyLevelsAreNotEntered) {
    std::string rel = "Temp";
    for (int level = 1; level <= 42; ++level) {
        rel += "/d" + std::to_string(level);
        file(rel + "/f.tmp", std::size_t(level), 48);
    }
    // levels 1 to 40 are walked; 41 and 42 are not
    std::uint64_t bytes = 0;
    for (int level = 1; level <= 40; ++level) bytes += std::uint64_t(level);
    expect_sum(item(cleanup::scan(), "temp"), bytes, 40, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"temp"}), bytes, 40, 0);
    EXPECT_TRUE(present(at(rel + "/f.tmp")));
}

TEST_F(Clean, ItemFolderChecks) {
    TempDir elsewhere;
    fs::create_directories(elsewhere / "Temp");
    testing_support::write(elsewhere / "Temp" / "x.tmp", "x");
    auto root = (drive.path() / LOCAL).string();
    fs::create_symlink(drive.path(), drive.path() / "Users/Player/AppData/Shallow");
    fs::create_directories(drive.path() / "Temp");  // so that only the depth check refuses the link above

    // the temporary folder the test tree lies in may itself be deep enough to pass the depth rule
    std::size_t parts = 0;
    for (auto& c : fs::canonical(drive.path()))
        if (!c.empty()) ++parts;
    bool deep_drive = parts >= 4;
    struct Case {
        const char* what;
        std::optional<std::string> local;
        bool found;
    };
    const Case cases[] = {
        {"as Windows sets it", root, true},
        {"with a trailing separator", root + "/", true},
        {"not set", std::nullopt, false},
        {"empty", "", false},
        {"relative", LOCAL, false},
        {"too few components", drive.path().string(), deep_drive},
        {"rewritten with ..", root + "/../Local", false},
        {"rewritten with .", root + "/./", false},
        {"a link to a shallow folder", (drive.path() / "Users/Player/AppData/Shallow").string(), deep_drive},
    };
    for (auto& c : cases) {
        ScopedEnv env("LOCALAPPDATA", c.local);
        auto f = cleanup::folder("temp");
        EXPECT_EQ(f.has_value(), c.found) << c.what;
        if (f && c.local == root) {
            EXPECT_EQ(f->path, fs::canonical(at("Temp"))) << c.what;
            EXPECT_EQ(f->min_age, 86400u);
        }
    }
    EXPECT_EQ(cleanup::folder("crash")->min_age, 0u);
    EXPECT_FALSE(cleanup::folder("bin"));
    EXPECT_FALSE(cleanup::folder("Temp"));

    // Temp itself a link out of %LOCALAPPDATA%: the item is empty and clearing touches nothing
    fs::remove_all(at("Temp"));
    fs::create_symlink(elsewhere / "Temp", at("Temp"));
    EXPECT_FALSE(cleanup::folder("temp"));
    expect_sum(item(cleanup::scan(), "temp"), 0, 0, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"temp"}), 0, 0, 0);
    EXPECT_TRUE(present(elsewhere / "Temp" / "x.tmp"));

    // CrashDumps a plain file
    fs::remove_all(at("CrashDumps"));
    testing_support::write(at("CrashDumps"), "not a folder");
    EXPECT_FALSE(cleanup::folder("crash"));
}

TEST_F(Clean, WithoutLocalAppDataNothingIsCountedOrCleared) {
    file("Temp/old.log", 100, 48);
    file("CrashDumps/a.dmp", 100, 48);
    ScopedEnv unset("LOCALAPPDATA", std::nullopt);
    auto s = cleanup::scan();
    expect_sum(item(s, "temp"), 0, 0, 0);
    expect_sum(item(s, "crash"), 0, 0, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"temp", "crash"}), 0, 0, 0);
    EXPECT_TRUE(present(at("Temp/old.log")));
    EXPECT_TRUE(present(at("CrashDumps/a.dmp")));
}

// What the scan saw may change before the delete: the seam checks the entry again on its own handle.
TEST_F(Clean, DeletingChecksTheEntryAgainNotTheScan) {
    constexpr std::uint64_t cut = NOW - 24 * HOUR;  // the scan's cut-off: a day old
    // a file written again since the scan, or created since (a new file under an old name), is kept
    auto rewritten = file("Temp/rewritten.log", 10, 1, 48);
    auto recreated = file("Temp/recreated.log", 10, 48, 1);
    auto old = file("Temp/old.log", 10, 48);
    for (auto& p : {rewritten, recreated}) {
        auto r = os::walk::delete_file(p, cut);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error().code, os::ACCESS_DENIED);
        EXPECT_TRUE(present(p));
    }
    EXPECT_TRUE(os::walk::delete_file(old, cut));
    EXPECT_FALSE(present(old));

    // folders: an empty one goes; a full one, a link put in its place, and a folder reached through a
    // parent swapped for a link stay
    auto empty = folder("Temp/empty", 48);
    auto full = folder("Temp/full", 48);
    file("Temp/full/keep.txt", 1, 48);
    EXPECT_TRUE(os::walk::remove_dir(empty));
    EXPECT_FALSE(present(empty));
    EXPECT_FALSE(os::walk::remove_dir(full));
    EXPECT_TRUE(present(full / "keep.txt"));

    auto elsewhere = folder("Saved/empty", 48);  // the user's own empty folder outside the cleared tree
    auto swapped = folder("Temp/swapped", 48);
    fs::remove(swapped);
    fs::create_directory_symlink(elsewhere, swapped);
    EXPECT_FALSE(os::walk::remove_dir(swapped));
    auto parent = folder("Temp/parent", 48);
    fs::remove_all(parent);
    fs::create_directory_symlink(at("Saved"), parent);
    EXPECT_FALSE(os::walk::remove_dir(parent / "empty"));
    EXPECT_TRUE(present(elsewhere));
    EXPECT_TRUE(present(swapped));
}

// The simulated platform deletes nothing outside its drive, even when %LOCALAPPDATA% points there.
TEST_F(Clean, NothingOutsideTheSimulatedDriveIsDeleted) {
    TempDir real;
    auto local_dir = real / "Users/me/AppData/Local";
    testing_support::write(local_dir / "CrashDumps" / "a.dmp", "abc");
    sim::write([](sim::Machine& m) { m.clock.now.reset(); });  // the real clock: the file is old enough
    ScopedEnv env("LOCALAPPDATA", local_dir.string());
    expect_sum(item(cleanup::scan(), "crash"), 3, 1, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"crash"}), 0, 0, 1);
    EXPECT_TRUE(present(local_dir / "CrashDumps" / "a.dmp"));
}

TEST_F(Clean, RecycleBinIsEmptiedOnlyWhenTicked) {
    sim::write([](sim::Machine& m) {
        m.recycle.items = {{"C:\\a.iso", 5000, false}, {"C:\\b.txt", 20, false}, {"C:\\locked.db", 700, true}};
    });
    expect_sum(item(cleanup::scan(), "bin"), 5720, 3, 0);

    // other items leave the bin alone
    expect_sum(cleanup::clear(std::vector<std::string>{"temp", "crash", "zzz"}), 0, 0, 0);
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.recycle.items.size(); }), 3u);

    // an id twice is handled twice: the second pass finds only the stuck item
    expect_sum(cleanup::clear(std::vector<std::string>{"bin", "bin", "zzz"}), 5020, 2, 2);
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.recycle.emptied; }), 2u);

    // an empty bin answers zeros and is not emptied again
    sim::write([](sim::Machine& m) { m.recycle.items.clear(); });
    expect_sum(cleanup::clear(std::vector<std::string>{"bin"}), 0, 0, 0);
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.recycle.emptied; }), 2u);

    // a bin that cannot be asked counts as empty and is left alone
    sim::write([](sim::Machine& m) {
        m.recycle.items = {{"C:\\c", 1, false}};
        m.recycle.query_fails = true;
    });
    expect_sum(item(cleanup::scan(), "bin"), 0, 0, 0);
    expect_sum(cleanup::clear(std::vector<std::string>{"bin"}), 0, 0, 0);
    EXPECT_EQ(sim::read([](const sim::Machine& m) { return m.recycle.items.size(); }), 1u);
}

TEST_F(Clean, DriveList) {
    sim::write([](sim::Machine& m) {
        m.drives.list = {
            {"E:\\", 2, "USB", 64000000000ull, 1000ull, 2},          // removable: left out
            {"D:\\", 3, "Games", 2000000000000ull, 400000000000ull, 1},
            {"C:\\", 3, "Windows", 1000000000000ull, 300000000000ull, 0},
            {"F:\\", 3, "Empty", 0, 0, 0},                             // no size: left out
            {"G:\\", 3, "Gone", 500, 100, 0, true},                    // does not answer: left out
            {"H:\\", 3, "Odd", 8000, 4000, 2},                         // kind unknown
        };
    });
    auto j = [](std::string_view system) {
        ScopedEnv env("SystemDrive", std::string(system));
        return cleanup::to_json(cleanup::scan())["drives"].dump();
    };
    EXPECT_EQ(j("c:"),
              R"([{"letter":"C:","free":300000000000,"total":1000000000000,"spinning":false,"windows":true},)"
              R"({"letter":"D:","free":400000000000,"total":2000000000000,"spinning":true,"windows":false},)"
              R"({"letter":"H:","free":4000,"total":8000,"spinning":null,"windows":false}])");
    auto d = cleanup::scan().drives;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(d[0].windows);  // SystemDrive not set: C:
    EXPECT_NE(j("D:").find(R"("letter":"D:","free":400000000000,"total":2000000000000,"spinning":true,"windows":true)"),
              std::string::npos);
}

// --scan on a fixed machine gives exactly the golden report.
TEST_F(Clean, ScanReportMatchesTheGoldenFile) {
    file("Temp/setup-1.log", 1200, 30);
    file("Temp/unpack/data.cab", 52428800, 72);
    file("Temp/today.tmp", 999, 2);
    file("CrashDumps/game.exe.4410.dmp", 262144, 5);
    auto got = shell::modes::scan();
    EXPECT_EQ(got, testing_support::fixture("app/tests/data/clean-scan.json"));
    EXPECT_FALSE(shell::modes::missing("--scan"));
}

// The page's two commands through the dispatcher with the program's own table.
using testing_support::call;

TEST_F(Clean, Commands) {
    file("Temp/old.log", 100, 48);
    auto scan = call("scan_clean", cmd::json::object());
    ASSERT_TRUE(scan);
    EXPECT_EQ((*scan)["items"][0].dump(),
              R"({"id":"temp","name":"Temporary files","about":"Leftovers from apps and installers. Anything from the )"
              R"(last day, or in use, is kept.","sum":{"bytes":100,"files":1,"skipped":0},"tick":true})");

    auto bad = call("do_clean", {{"ids", "temp"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid args `ids` for command `do_clean`: invalid type: string \"temp\", expected a sequence");
    EXPECT_TRUE(present(at("Temp/old.log")));

    auto done = call("do_clean", {{"ids", {"temp"}}});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->dump(), R"({"bytes":100,"files":1,"skipped":0})");
    EXPECT_FALSE(present(at("Temp/old.log")));
}

}  // namespace
