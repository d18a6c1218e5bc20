// The live monitor over the real Windows API (under Wine: no NVIDIA driver, few counters, no
// Defender). Whatever cannot be read is left out; nothing turns into an error.
#include <gtest/gtest.h>

#include <future>

#include "app/src/cmd/dispatch.h"
#include "app/src/mon/defender.h"
#include "app/src/mon/procs.h"
#include "app/src/mon/tools.h"
#include "platform/os/env.h"
#include "platform/os/subfolders.h"
#include "platform/os/system_dir.h"
#include "platform/tests/support/testing.h"

namespace {

using cmd::json;

// Sends monitor commands by name through cmd::invoke_handler, or calls the mon and os functions
// directly, and checks the results against the running system. Real readings vary, so most
// assertions concern shape and bounds. The helper turns a callback-style reply into a return
// value: the callback fulfils a promise and the helper blocks on its future. That wait has no
// timeout, so a handler that never replied would hang the test.
cmd::Answer call(const std::string& name) {
    std::promise<cmd::Answer> p;
    auto f = p.get_future();
    cmd::Call c{name, json::object(), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
    EXPECT_TRUE(cmd::invoke_handler(c));
    return f.get();
}

TEST(WinMon, ReadingWithoutTheSensors) {
    for (int i = 0; i < 2; ++i) {  // the second reading reuses the counter query
        auto a = call("mon_now");
        ASSERT_TRUE(a) << a.error();
        auto& cpu = (*a)["cpu"];
        // contains() tests for presence alone, so a reading that could not be taken may be null
        // but its key must still be there.
        for (auto* key : {"mhz", "max_mhz", "load", "limit", "throttled", "temp_c"}) EXPECT_TRUE(cpu.contains(key)) << key;
        EXPECT_TRUE((*a)["gpus"].is_array());
        for (auto& g : (*a)["gpus"]) EXPECT_FALSE(g["name"].get<std::string>().empty());
        EXPECT_EQ((*a)["cpu_temp_note"], "Motherboard sensor. It may differ from the processor's own temperature.");
    }
    auto rows = call("mon_checks");
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0]["id"], "temps");
}

TEST(WinMon, KernelProcessRecords) {
    auto list = mon::processes();
    ASSERT_FALSE(list.empty());
    // The test's own process is the one record sure to exist, which allows checks for non-zero
    // memory and creation time.
    auto me = std::find_if(list.begin(), list.end(), [](const mon::ProcInfo& p) { return p.pid == os::process_id(); });
    ASSERT_NE(me, list.end());
    EXPECT_TRUE(me->name.ends_with(".exe")) << me->name;
    EXPECT_GT(me->working_set, 0u);
    EXPECT_GT(me->create_time, 0);
    (void)mon::file_description(os::process_id());  // a test program without a version resource: fine either way
}

TEST(WinMon, BusiestPrograms) {
    auto a = call("mon_procs");
    ASSERT_TRUE(a) << a.error();
    EXPECT_GE((*a)["cores"].get<std::uint32_t>(), 1u);
    EXPECT_FALSE((*a)["procs"].empty());
    // Twelve is the cut that busiest() applies to its rows.
    EXPECT_LE((*a)["procs"].size(), 12u);
}

TEST(WinMon, SystemFolder) {
    auto sys = mon::system_folder(os::system_directory(300));
    ASSERT_TRUE(sys) << sys.error();
    // Skipping the drive letter lets any drive pass: "C:\Windows" gives ":\".
    EXPECT_EQ(sys->substr(1, 2), ":\\");
    EXPECT_EQ(mon::system_folder(os::system_directory(5)).error(), "Windows folder not found");  // buffer too small
}

TEST(WinMon, DefenderIsNotHere) {
    auto a = call("defender_scan");
    ASSERT_TRUE(a) << a.error();
    // A PC without Defender gets a successful answer with a state, not an error.
    EXPECT_EQ((*a)["state"], "other");
}

TEST(WinMon, Subfolders) {
    testing_support::TempDir d;
    std::filesystem::create_directories(d.path() / "4.18.1.0");
    std::filesystem::create_directories(d.path() / "b");
    testing_support::write(d.path() / "file", "x");
    auto names = os::subfolders(d.path());
    // Sorted first, so the test does not depend on the order in which the folders are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"4.18.1.0", "b"}));
    EXPECT_TRUE(os::subfolders(d.path() / "missing").empty());
}

}  // namespace
