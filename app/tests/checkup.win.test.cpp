// The checkup over the real Windows API (run under Wine in CI): the --report text, the process finder,
// taskkill started hidden, and version resources of the program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/src/diag/processes.h"
#include "app/src/diag/recorders.h"
#include "app/src/diag/version_info.h"
#include "app/src/main/modes.h"
#include "app/src/text/text.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/os/text.h"
#include "platform/os/version.h"
#include "platform/tests/support/testing.h"

namespace {

// Runs the checkup's parts against the Windows the test is on, so the expectations are limited to
// what holds on any machine: the shape and order of the report, not which rows appear or what they
// found. The report goes through a file and the JSON reader before it is inspected, and the other
// tests call the process, recorder and version functions directly. The list here is the full row
// order; a report may leave rows out but may not reorder them.
const std::vector<std::string> row_order = {"hz",    "ram",   "load",  "start", "gpu",  "rec", "accel", "gear",
                                            "bios",  "space", "drive", "power", "game", "up",  "win"};

TEST(CheckupWin, ReportIsParseableAndInOrder) {
    auto t0 = std::chrono::steady_clock::now();
    auto text = shell::modes::report();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    testing_support::TempDir dir;
    ASSERT_TRUE(os::write_replace(dir / "out.json", text));
    auto back = os::read_file(dir / "out.json");
    ASSERT_TRUE(back);
    auto j = os::json::read(*back);
    ASSERT_TRUE(j) << text;
    ASSERT_TRUE(j->is_object());
    std::vector<std::string> keys;
    for (auto& [k, v] : j->items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"parts", "checks", "links", "board"}));
    std::size_t at = 0;
    std::string seen;
    for (auto& c : j->at("checks")) {
        auto id = c.at("id").get<std::string>();
        // The search starts just after the last row matched, so a repeated, misplaced or unknown
        // id ends at row_order.end(). With "hz" then "load", `at` goes 0, 1, 3; a "ram" after that
        // is looked for from index 3 on and fails.
        auto it = std::find(row_order.begin() + std::ptrdiff_t(at), row_order.end(), id);
        ASSERT_NE(it, row_order.end()) << id << " out of order";
        at = std::size_t(it - row_order.begin()) + 1;
        seen += id + " ";
        std::vector<std::string> ck;
        for (auto& [k, v] : c.items()) ck.push_back(k);
        // Compares key order as well as names, so a renamed, added or moved field in any row fails
        // here.
        EXPECT_EQ(ck, (std::vector<std::string>{"id", "name", "state", "found", "why", "fix", "open"}));
    }
    // the up row needs only the tick count, which every Windows has
    EXPECT_NE(seen.find("up "), std::string::npos);
    if (os::env("KORVELIN_PRINT_REPORT")) std::puts(text.c_str());
    std::printf("rows under this Windows: %s(%lld ms)\n", seen.c_str(), static_cast<long long>(ms));
}

TEST(CheckupWin, FindsItsOwnProcess) {
    auto file = os::exe_path().filename().u8string();
    auto self = text::lower(std::string(file.begin(), file.end()));
    // The second name has no process, and its absence from the answer shows that only names found
    // running come back.
    auto found = diag::find_processes(std::vector<std::string>{self, "no-such-program.exe"});
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::vector<std::string>{self});
}

TEST(CheckupWin, TaskkillRunsHiddenAndReturns) {
    // nothing of the name runs: taskkill finds nothing, the answer is the empty list
    auto r = diag::recorders_close({"Fraps", "Plays"}, true, [](std::chrono::milliseconds) {});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->empty());
}

TEST(CheckupWin, VersionResourceOfTheProgram) {
    auto bin = os::env("KORVELIN_TEST_BIN");
    if (!bin) GTEST_SKIP() << "KORVELIN_TEST_BIN not set";
    auto exe = std::filesystem::path(std::u8string(bin->begin(), bin->end())) / "Korvelin.exe";
    auto block = os::file_version_info(exe, 4 << 20);
    ASSERT_TRUE(block) << block.error().text();
    auto lang = diag::version_translation(*block);
    EXPECT_EQ(lang, "040904b0");
    // value_or lets the description still be looked up after the check above has failed, so one
    // run reports both results.
    auto d = diag::version_string(*block, lang.value_or("040904b0"), "FileDescription");
    ASSERT_TRUE(d);
    EXPECT_EQ(os::to_utf8(*d), "Korvelin, an honest PC tune-up");
}

}  // namespace
