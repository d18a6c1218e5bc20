// Defender's quick scan: platform folder versions, where the scanner is found, the verdict for each
// exit code, and one scan at a time with its events.
#include "app/src/mon/defender.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "app/src/core/show.h"
#include "platform/tests/support/testing.h"

namespace {

using namespace mon;
using testing_support::TempDir;

// Checks the path from a version-named folder to a finished scan. version_parts turns a folder
// name into numbers, newest_version compares those, find_scanner uses the winner to locate
// MpCmdRun.exe, and scan_result maps an exit code to a verdict. run_scan wraps any scan function
// with a busy flag and a pair of events, so the tests pass lambdas and never start a real scanner.
// The flag outlives a single call, so a scan left unfinished would make later calls report busy.
TEST(MonDefender, VersionParts) {
    using V = std::vector<std::uint32_t>;
    struct Case {
        const char* name;
        std::optional<V> parts;
    };
    // A valid name has at least three numbers separated by dots or a dash. A number may start with
    // one plus sign, must otherwise be decimal digits, and must fit 32 bits: 4294967295 passes and
    // 4294967296 does not. One bad part rejects the whole name.
    const Case cases[] = {
        {"4.18.24090.11-0", V{4, 18, 24090, 11, 0}},
        {"4.18.1", V{4, 18, 1}},
        {"+4.18.1", V{4, 18, 1}},
        {"4.+18.1", V{4, 18, 1}},
        {"4.18.4294967295", V{4, 18, 4294967295u}},
        {"4.18", std::nullopt},
        {"4.18.x.1", std::nullopt},
        {"4.18.1 .0", std::nullopt},
        {" 4.18.1", std::nullopt},
        {"4.18.4294967296", std::nullopt},
        {"4..18.1", std::nullopt},
        {"4.18.1-", std::nullopt},
        {"-4.18.1", std::nullopt},
        {"++4.18.1", std::nullopt},
        {"4.18.0x10", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(version_parts(c.name), c.parts) << c.name;
}

TEST(MonDefender, NewestVersion) {
    // The same pair is given in both orders, so neither the first nor the last entry can win by
    // position.
    EXPECT_EQ(newest_version({"4.18.23110.3-0", "4.18.24090.11-0"}), "4.18.24090.11-0");
    EXPECT_EQ(newest_version({"4.18.24090.11-0", "4.18.23110.3-0"}), "4.18.24090.11-0");
    EXPECT_EQ(newest_version({"4.18.1.0", "4.18.1"}), "4.18.1.0");  // a longer list beats its prefix
    EXPECT_EQ(newest_version({"4.18.1", "+4.18.1"}), "+4.18.1");      // a tie goes to the later name
    EXPECT_EQ(newest_version({"4.18.9", "4.18.10"}), "4.18.10");      // numbers, not text
    // Names that do not parse are skipped. "5.0.0.x" would beat "4.18.2" if its leading numbers
    // counted.
    EXPECT_EQ(newest_version({"5.0.0.x", "Backup", "4.18.2"}), "4.18.2");
    EXPECT_EQ(newest_version({"Backup", "4.18"}), std::nullopt);
    EXPECT_EQ(newest_version({}), std::nullopt);
}

// A temporary tree with the two roots find_scanner takes. Members are initialised in declaration
// order, so dir must stay first and data must come before platform, which is built from it.
struct Layout {
    TempDir dir;
    std::filesystem::path data = dir / "ProgramData", files = dir / "Program Files";
    std::filesystem::path platform = data / "Microsoft" / "Windows Defender" / "Platform";
    void scanner(const std::filesystem::path& folder) { testing_support::write(folder / "MpCmdRun.exe", "MZ"); }
};

TEST(MonDefender, FindsTheScannerInTheNewestPlatformFolder) {
    Layout l;
    l.scanner(l.platform / "4.18.23110.3-0");
    l.scanner(l.platform / "4.18.24090.11-0");
    l.scanner(l.files / "Windows Defender");
    testing_support::write(l.platform / "4.18.99999.1-0", "a file named like a version");  // not a folder
    EXPECT_EQ(find_scanner(l.data, l.files), l.platform / "4.18.24090.11-0" / "MpCmdRun.exe");
}

TEST(MonDefender, NewestFolderWithoutScannerFallsBackToProgramFiles) {
    Layout l;
    l.scanner(l.platform / "4.18.23110.3-0");
    // The newest version folder exists but holds no scanner, which separates picking the newest
    // folder from picking the newest scanner.
    std::filesystem::create_directories(l.platform / "4.18.24090.11-0");
    l.scanner(l.files / "Windows Defender");
    // the older platform folder is not used
    EXPECT_EQ(find_scanner(l.data, l.files), l.files / "Windows Defender" / "MpCmdRun.exe");
    // Without a Program Files root there is nothing to fall back to, even though the older
    // platform folder still holds a scanner.
    EXPECT_EQ(find_scanner(l.data, std::nullopt), std::nullopt);
    // With no ProgramData root the platform search is skipped and the fallback still works.
    EXPECT_EQ(find_scanner(std::nullopt, l.files), l.files / "Windows Defender" / "MpCmdRun.exe");
    std::filesystem::remove(l.files / "Windows Defender" / "MpCmdRun.exe");
    EXPECT_EQ(find_scanner(l.data, l.files), std::nullopt);
}

TEST(MonDefender, ExitCodes) {
    struct Case {
        std::uint32_t code;
        std::string_view state;
        std::string text;
    };
    // Codes 0 and 2 have verdicts of their own; the other two give "error" with the code shown as
    // a signed 32-bit number. 0x80508023 is 2152759331 unsigned, and minus 2^32 that is
    // -2142207965.
    const Case cases[] = {
        {0, "clean", "Quick scan finished. No threats found."},
        {2, "threats", "Defender found something. Open Windows Security to see what it found and remove it."},
        {1, "error", "The scan stopped with code 1. Open Windows Security and run a quick scan from there."},
        {0x80508023, "error", "The scan stopped with code -2142207965. Open Windows Security and run a quick scan from there."},
    };
    for (auto& c : cases) {
        auto r = scan_result(c.code);
        EXPECT_EQ(r.state, c.state) << c.code;
        EXPECT_EQ(r.text, c.text) << c.code;
    }
    EXPECT_EQ(to_json(scan_result(2)).dump(),
              R"({"state":"threats","text":"Defender found something. Open Windows Security to see what it found and remove it."})");
}

// The events the scan emits, as the framework would get them.
struct Events {
    // Guards seen: a scan emits from its own thread while the test thread reads the list.
    std::mutex mu;
    std::vector<std::string> seen;
    Events() {
        core::set_emit([this](std::string_view e, std::string_view payload) {
            std::lock_guard lock(mu);
            seen.push_back(std::string(e) + " " + std::string(payload));
            return true;
        });
    }
    // The callback captured this, so it is unregistered before the mutex and the vector are
    // destroyed.
    ~Events() { core::set_emit(nullptr); }
    // Returns a copy made under the lock, so the caller can compare it while a scan is still
    // emitting.
    std::vector<std::string> list() {
        std::lock_guard lock(mu);
        return seen;
    }
};

TEST(MonDefender, OneScanAtATime) {
    Events events;
    // These two promises make the overlap certain without sleeps: started reports that the first
    // scan is inside its body, and release keeps it there.
    std::promise<void> started, release;
    auto first = std::async(std::launch::async, [&] {
        return run_scan([&]() -> ScanAnswer {
            started.set_value();
            release.get_future().wait();
            return scan_result(0);
        });
    });
    // Without this wait the second call could claim the flag first and run as the real scan.
    started.get_future().wait();
    // a second call while the first scans is answered at once, with no events and no scan
    bool ran = false;
    auto second = run_scan([&]() -> ScanAnswer {
        ran = true;
        return scan_result(0);
    });
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "A scan is already running.");
    EXPECT_FALSE(ran);
    EXPECT_EQ(events.list(), std::vector<std::string>{"defender \"scanning\""});
    release.set_value();
    auto a = first.get();
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["state"], "clean");
    // first.get() returns after run_scan has, so "done" must already be recorded here.
    EXPECT_EQ(events.list(), (std::vector<std::string>{"defender \"scanning\"", "defender \"done\""}));
    // the flag is clear again
    EXPECT_TRUE(run_scan([] { return ScanAnswer(scan_result(2)); }));
}

TEST(MonDefender, EveryFailureClearsTheFlagAndSaysDone) {
    Events events;
    auto missing = run_scan([] { return ScanAnswer(std::unexpected(std::string(scanner_missing))); });
    EXPECT_EQ(missing.error(), "Defender's scanner was not found on this PC. Open Windows Security to scan from there.");
    // An exception is turned into a fixed text for the user; "pool gone" does not appear in the
    // answer.
    auto thrown = run_scan([]() -> ScanAnswer { throw std::runtime_error("pool gone"); });
    EXPECT_EQ(thrown.error(), "The scan could not be finished. Open Windows Security and run a quick scan from there.");
    // Two failed runs with "scanning" and "done" each make four events.
    EXPECT_EQ(events.list().size(), 4u);
    EXPECT_EQ(events.list().back(), "defender \"done\"");
    // A flag left set by either failure would turn this call into a busy error.
    EXPECT_TRUE(run_scan([] { return ScanAnswer(scan_result(0)); }));
}

TEST(MonDefender, ConcurrentCallsNeverOverlap) {
    // running counts the scans in progress, and most keeps the highest value it reached.
    std::atomic<int> scans{0}, running{0}, most{0};
    // The threads spin on this until they are released, so that the calls arrive close together.
    std::atomic<bool> go{false};
    std::vector<std::future<cmd::Answer>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [&] {
            while (!go) std::this_thread::yield();
            return run_scan([&] {
                ++scans;
                int now = ++running;
                // Raises most to now unless another thread has stored something at least as high.
                // A failed exchange reloads seen with the current value, and the loop condition is
                // tested again with it.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                // Holds the scan open long enough for other calls to run into it.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                --running;
                return ScanAnswer(scan_result(0));
            });
        }));
    go = true;
    int ok = 0, busy = 0;
    for (auto& c : calls) {
        auto a = c.get();
        if (a) ++ok;
        else if (a.error() == scan_busy) ++busy;
    }
    // How many calls get through depends on scheduling, so ok is compared with scans and not with
    // 1. The final sum shows that a refused call got the busy text and no other error.
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(ok, scans.load());
    EXPECT_EQ(ok + busy, 8);
}

}  // namespace
