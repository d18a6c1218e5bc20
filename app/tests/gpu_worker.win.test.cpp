// The NVIDIA worker for real: Korvelin.exe started through ShellExecuteExW "runas" with --gpu-admin, on
// a PC without NVIDIA's driver (Wine has none), where every path must end in its "no driver" answer.
#include <gtest/gtest.h>

#include "app/src/core/elevated.h"
#include "app/src/gpu/change.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/settings.h"
#include "app/src/gpu/worker.h"
#include "platform/os/env.h"
#include "platform/os/hex.h"
#include "platform/os/process.h"
#include "platform/tests/support/testing.h"

using gpu::Op;
using gpu::State;

namespace {

// Runs the NVIDIA paths where no driver exists, both in a separately started worker and inside the
// test process, and checks that each refusal leaves the journal as it was. Every test gets its own
// KORVELIN_DATA folder, so the journal it loads and saves is a fresh one. The folder member must
// stay above the environment member, whose initialiser reads its path. SetUp names the
// Korvelin.exe beside the test program as the one to elevate, and TearDown clears that again for
// later tests.
struct NoDriver : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    void SetUp() override { core::elevated::set_exe(os::exe_dir() / "Korvelin.exe"); }
    void TearDown() override { core::elevated::set_exe(std::nullopt); }

    // Waits up to 60 seconds for the worker. A failed start or a timeout is reported here and
    // returns 999 in place of an exit code.
    static std::uint32_t started(const std::string& arg) {
        os::proc::Launch l{os::exe_dir() / "Korvelin.exe", {"--gpu-admin", arg}, "runas", true};
        auto r = os::proc::run(l, std::chrono::seconds(60), true);
        EXPECT_TRUE(r && r->finished);
        return r && r->finished ? r->code : 999;
    }
};

const std::vector<Op> dota_on = {
    Op{Op::Set{"dota2", "Dota 2", false, gpu::game_settings(false, gpu::vsync_on, 141), {}}}};

TEST_F(NoDriver, TheWorkerAnswersWithItsExitCodes) {
    // Three ways to be refused before the driver matters: not hex digits, an odd number of digits,
    // and hex of valid JSON that is an object and not a list.
    EXPECT_EQ(started("zz"), gpu::exit_bad_request);
    EXPECT_EQ(started("5b5"), gpu::exit_bad_request);
    EXPECT_EQ(started(os::hex("{\"Set\": 1}")), gpu::exit_bad_request);
    // a valid list, even an empty one, needs the driver first
    EXPECT_EQ(started("5b5d"), gpu::exit_driver);
    EXPECT_EQ(started(os::hex(gpu::request_json(dota_on))), gpu::exit_driver);
}

TEST_F(NoDriver, TheDriverIsAbsentInThisProcessToo) {
    EXPECT_EQ(gpu::nvapi(), nullptr);
    EXPECT_FALSE(gpu::session());
}

TEST_F(NoDriver, ChangesAnswerTheDriversRefusalAndKeepTheJournal) {
    auto r = gpu::run_admin(dota_on);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "NVIDIA's driver would not take the change. Nothing was changed.");
    EXPECT_EQ(r.error().code, gpu::exit_driver);

    gpu::Rec on{{gpu::Prof{"Dota 2", false, {{gpu::power_mode, State::Unset()}}}}, gpu::vsync_on, std::nullopt, 7};
    auto changed = gpu::change("dota2", on, dota_on);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "NVIDIA's driver would not take the change. Nothing was changed.");
    // The refused change must leave no record of the game behind.
    EXPECT_EQ(gpu::load(), gpu::Store{});

    gpu::Store journal;
    journal.games["dota2"] = on;
    ASSERT_TRUE(gpu::save(journal));
    EXPECT_EQ(gpu::restore_game("dota2").error(), "NVIDIA's driver would not take the change. Nothing was changed.");
    auto undone = gpu::restore_all();
    EXPECT_EQ(undone.error, "NVIDIA's driver would not take the change. Nothing was changed.");
    EXPECT_EQ(undone.games, 0u);
    // The record must survive a failed restore, since it holds what a later attempt needs to put
    // back.
    EXPECT_EQ(gpu::load(), journal);
}

}  // namespace
