// The elevated worker for real: Korvelin.exe started through ShellExecuteExW "runas" with --boost-admin,
// writing to Wine's registry.
#include <gtest/gtest.h>

#include "app/src/boost/admin.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/tests/support/testing.h"

namespace reg = os::reg;
using boost::Val;

namespace {

// The tests share this key on the real registry, so each one starts and ends by removing
// OverlayTestMode from it.
const std::string dwm = "SOFTWARE\\Microsoft\\Windows\\Dwm";

// Sends the worker's writes to the registry while Korvelin's own data stays in a temporary folder.
// The member order matters: data reads dir's path, so dir must be constructed first and destroyed
// last.
struct RealWorker : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    void SetUp() override {
        // Names the Korvelin.exe beside the test program as the worker to start.
        boost::set_admin_exe(os::exe_dir() / "Korvelin.exe");
        (void)reg::remove_value(reg::Root::hklm, dwm, "OverlayTestMode");
    }
    void TearDown() override {
        (void)reg::remove_value(reg::Root::hklm, dwm, "OverlayTestMode");
        // Clears the setting so that it does not outlast the test.
        boost::set_admin_exe(std::nullopt);
    }
};

TEST_F(RealWorker, WritesAnAllowedMachineValue) {
    auto code = boost::run_admin({{"mpo", {boost::hklm(dwm, "OverlayTestMode", Val::D(5))}}}, false);
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(reg::get_dword(reg::Root::hklm, dwm, "OverlayTestMode"), 5u);
}

// The three operations fail for different reasons: a text in place of a number, a value name mpo
// does not write, and a boost that needs no admin rights.
TEST_F(RealWorker, RefusesADisallowedOneWithCode2) {
    for (auto& op : std::vector<boost::Op>{{"mpo", {boost::hklm(dwm, "OverlayTestMode", Val::S("5"))}},
                                          {"mpo", {boost::hklm(dwm, "SomethingElse", Val::D(5))}},
                                          {"mouse", {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0"))}}}) {
        auto code = boost::run_admin({op}, false);
        // Code 2 comes back as an error with a message, unlike 0 and 16, which the restore point
        // test receives as plain results.
        ASSERT_FALSE(code);
        EXPECT_EQ(code.error().code, 2u);
        EXPECT_EQ(code.error().text, "Windows would not let Korvelin make that change. Nothing was changed.");
    }
    // The message promises that nothing was changed, so the registry is checked as well.
    EXPECT_FALSE(reg::get(reg::Root::hklm, dwm, "OverlayTestMode"));
    EXPECT_FALSE(reg::get(reg::Root::hklm, dwm, "SomethingElse"));
}

TEST_F(RealWorker, ABadRequestIsCode1AndARestorePointIsAsked) {
    // Wine has no System Restore: the point fails, which the caller reads as "no restore point"
    auto code = boost::run_admin({}, true);
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_TRUE(*code == 0 || *code == 16) << *code;
    // Starts the worker directly, because run_admin builds its own argument and could not send
    // this one: "zz" is not hex.
    os::proc::Launch bad{os::exe_dir() / "Korvelin.exe", {"--boost-admin", "zz"}, "runas", true};
    auto r = os::proc::run(bad, std::chrono::seconds(60), true);
    // The exit code means something only once the process has finished within the 60 seconds.
    ASSERT_TRUE(r && r->finished);
    EXPECT_EQ(r->code, 1u);
}

TEST_F(RealWorker, ApplyAndRevertThroughTheEngine) {
    auto before = reg::get(reg::Root::hklm, dwm, "OverlayTestMode");
    auto r = boost::apply_ids({"mpo"}, {}, std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->did, (std::vector<std::string>{"mpo"}));
    EXPECT_TRUE(r->restart);
    EXPECT_EQ(reg::get_dword(reg::Root::hklm, dwm, "OverlayTestMode"), 5u);
    // The journal keeps "there was no value" as an empty optional, and that is what makes revert
    // delete the value instead of writing some default.
    EXPECT_EQ(boost::load().boosts["mpo"].orig[0].val, std::nullopt);
    auto back = boost::revert({"mpo"});
    ASSERT_TRUE(back) << back.error();
    EXPECT_FALSE(reg::get(reg::Root::hklm, dwm, "OverlayTestMode"));
    EXPECT_FALSE(before);
}

}  // namespace
