// Recording for real under Wine: the recorder missing, then the stand-in PresentMon started through
// ShellExecuteExW "runas" (its digest pinned as the product pins the real one's), its capture read and
// the run stored. The program recorded is this test itself, which is surely running.
#include <gtest/gtest.h>
#include <sodium.h>

#include "app/src/bench/record.h"
#include "app/src/bench/runs.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/hex.h"
#include "platform/tests/support/testing.h"

namespace fs = std::filesystem;

namespace {

std::string digest_of(const fs::path& file) {
    auto bytes = os::read_file(file);
    if (!bytes) return "";
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    return os::hex(std::span<const std::uint8_t>(d, sizeof d));
}

struct WineRecording : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    const fs::path standin = os::exe_dir().parent_path() / "standin";
    const std::string self = os::exe_path().filename().string();
    void TearDown() override { bench::set_recorder(std::nullopt); }
};

TEST_F(WineRecording, NoRecorderNextToTheProgram) {
    bench::set_recorder(bench::RecorderSetup{dir.path(), {}, std::nullopt});
    EXPECT_EQ(bench::record(self, 10, ""), std::unexpected(std::string(bench::text_missing)));
    EXPECT_FALSE(bench::recording());
    EXPECT_FALSE(fs::exists(dir / "bench.json"));
}

TEST_F(WineRecording, TheBuildsOwnListRefusesTheStandIn) {
    // the Windows build pins only the PresentMon builds it ships with; the stand-in is none of them
    bench::set_recorder(bench::RecorderSetup{standin, {}, std::nullopt});
    EXPECT_EQ(bench::record(self, 10, ""), std::unexpected(std::string(bench::text_not_ours)));
}

TEST_F(WineRecording, StandInStartedElevatedAndTheRunStored) {
    ASSERT_TRUE(fs::exists(standin / "PresentMon.exe")) << standin;
    testing_support::write(standin / "PresentMon.standin.json", R"({"model":"stutter","fps":165})");
    bench::set_recorder(bench::RecorderSetup{standin, {digest_of(standin / "PresentMon.exe")}, std::nullopt});
    auto r = bench::record(self, 20, "after");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->game, "");
    EXPECT_EQ(r->name, self.substr(0, self.size() - 4));
    EXPECT_EQ(r->label, "after");
    EXPECT_NEAR(r->stats.secs, 20, 0.05);
    EXPECT_NEAR(r->stats.avg_fps, 165 / (1 + 2.2 / 97), 1.5);
    EXPECT_GT(r->stats.stutters, 25u);
    EXPECT_EQ(bench::load(), std::vector<bench::Run>{*r});
    // the capture file was read and removed
    for (auto& e : fs::directory_iterator(dir / "bench")) ADD_FAILURE() << e.path();
}

}  // namespace
