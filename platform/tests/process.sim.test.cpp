// The simulated PC's processes, tools, shell log and windows.
#include <gtest/gtest.h>

#include "platform/os/process.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"

namespace {

struct SimProcess : ::testing::Test {
    void SetUp() override { sim::reset(); }
    // The tool registered below captures a local of its test by reference, so it has to be gone
    // before another test could launch it. This also runs after tests that registered none.
    void TearDown() override {
        sim::remove_tool("fake.exe");
        sim::reset();
    }
};

TEST_F(SimProcess, ToolsRunInProcessAndAreLogged) {
    std::vector<std::string> seen;
    sim::add_tool("Fake.exe", [&](const os::proc::Launch& l) {
        seen = l.args;
        return 4u;
    });
    // Registered as "Fake.exe" but launched as "fake.exe": the lookup ignores case, and the log
    // keeps the spelling of the launch. The tool's return value becomes the exit code.
    auto r = os::proc::run({"fake.exe", {"/x", "y"}, "open", true}, std::chrono::seconds(1), true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, 4u);
    EXPECT_EQ(seen, (std::vector<std::string>{"/x", "y"}));
    sim::read([](const sim::Machine& m) {
        ASSERT_EQ(m.shell.launched.size(), 1u);
        EXPECT_EQ(m.shell.launched[0].exe, "fake.exe");
        EXPECT_TRUE(m.shell.launched[0].hidden);
    });
}

TEST_F(SimProcess, DeclinedElevation) {
    sim::write([](sim::Machine& m) { m.shell.decline_elevation = true; });
    // A declined "runas" launch comes back as an error, not as a result with an exit code.
    auto r = os::proc::run({"fake.exe", {}, "runas", false}, std::chrono::seconds(1), true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, os::CANCELLED);
}

TEST_F(SimProcess, SnapshotNamesEveryProcess) {
    auto s = os::proc::snapshot();
    ASSERT_TRUE(s);
    for (auto& p : *s) EXPECT_FALSE(p.exe.empty());
}

TEST_F(SimProcess, FailedSnapshotIsAnErrorNotAnEmptyList) {
    sim::write([](sim::Machine& m) { m.processes.snapshot_fails = true; });
    EXPECT_FALSE(os::proc::snapshot());
}

TEST_F(SimProcess, WindowsReceiveMessagesAndCloseOnWmClose) {
    sim::write([](sim::Machine& m) { m.desktop.windows.push_back({7, "KorvelinNarvo", "", 1, false, true, {}}); });
    auto w = os::window::find("KorvelinNarvo");
    ASSERT_TRUE(w);
    EXPECT_TRUE(os::window::post(*w, os::window::msg_app + 2));
    // msg_app is 0x8000, so adding 2 gives 0x8002. Comparing the whole list also proves that
    // nothing else was delivered.
    sim::read([](const sim::Machine& m) { EXPECT_EQ(m.desktop.windows[0].received, std::vector<std::uint32_t>{0x8002}); });
    // The close message is accepted and takes the window away, so the next find fails. The handle
    // in `w` is then stale, and posting to it returns false.
    EXPECT_TRUE(os::window::post(*w, os::window::msg_close));
    EXPECT_FALSE(os::window::find("KorvelinNarvo"));
    EXPECT_FALSE(os::window::post(*w, os::window::msg_close));
}

TEST_F(SimProcess, ShellOpenIsLogged) {
    // The caller gives only a target; the log entry carries the verb "open", and it goes to
    // `opened`.
    ASSERT_TRUE(os::proc::shell_open("ms-settings:display"));
    sim::read([](const sim::Machine& m) {
        ASSERT_EQ(m.shell.opened.size(), 1u);
        EXPECT_EQ(m.shell.opened[0].target, "ms-settings:display");
        EXPECT_EQ(m.shell.opened[0].verb, "open");
    });
}

}  // namespace
