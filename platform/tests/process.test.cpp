// Contract of the process seam (both builds): quoting, starting and waiting, the time-out, snapshots.
#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/tests/support/testing.h"

using testing_support::ScopedEnv;

namespace {

TEST(Process, QuotingFollowsTheWindowsParser) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--start"}, "--start"},
        {{"--try", "8"}, "--try 8"},
        {{"C:\\Program Files\\Korvelin\\x.exe"}, "\"C:\\Program Files\\Korvelin\\x.exe\""},
        {{""}, "\"\""},
        {{"a\"b"}, "\"a\\\"b\""},
        {{"C:\\dir with space\\"}, "\"C:\\dir with space\\\\\""},
        {{"back\\\\slash"}, "back\\\\slash"},
        {{"/IM", "obs64.exe", "/F"}, "/IM obs64.exe /F"},
    };
    for (auto& c : cases) EXPECT_EQ(os::proc::quote_args(c.args), c.line);
}

TEST(Process, RunWaitsForTheExitCode) {
    ScopedEnv code("KORVELIN_TEST_CHILD_EXIT", "37");
    auto r = os::proc::run({os::exe_path(), {}, "open", true}, std::chrono::seconds(60), true);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(r->code, 37u);
}

TEST(Process, TimeOutEndsTheChild) {
    ScopedEnv code("KORVELIN_TEST_CHILD_EXIT", "0");
    ScopedEnv sleep("KORVELIN_TEST_CHILD_SLEEP_MS", "30000");
    auto t0 = std::chrono::steady_clock::now();
    auto r = os::proc::run({os::exe_path(), {}, "open", true}, std::chrono::milliseconds(300), true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->finished);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(Process, MissingProgramIsAnError) {
    auto r = os::proc::start({os::exe_path().parent_path() / "no-such-program.exe", {}, "open", true});
    EXPECT_FALSE(r);
}

TEST(Process, SnapshotListsProcesses) {
    auto s = os::proc::snapshot();
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_FALSE(s->empty());
    // a process that is just ending (a child another test ended) can be listed without its image name
    // under Wine, so only most names are required here; the simulated snapshot names every one
    std::size_t named = 0;
    for (auto& p : *s) named += !p.exe.empty();
    EXPECT_GT(named, s->size() / 2);
}

TEST(Window, UnknownClassIsNotFound) {
    EXPECT_FALSE(os::window::find("KorvelinNoSuchWindowClass"));
}

}  // namespace
