// The cross-built Korvelin.exe --agent under Wine: one agent at a time through its named mutex,
// agent.json with the hotkey it registered, and its end once automatic mode and the hotkey are cleared.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/src/boost/journal.h"
#include "app/src/korv_mode/agent.h"
#include "app/src/korv_mode/korv_mode.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/tests/support/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
bool eventually(F&& pred, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct WineAgent : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    os::proc::Launch agent{program(), {"--agent"}, "open", true};

    static std::filesystem::path program() {
        auto bin = os::env("KORVELIN_TEST_BIN");
        return (bin ? std::filesystem::path(*bin) : os::exe_dir()) / "Korvelin.exe";
    }
    static void korv(bool auto_, const char* key) {
        auto s = boost::load();
        s.korv.auto_ = auto_;
        s.korv.hotkey = key;
        ASSERT_TRUE(boost::save(s));
    }
    void TearDown() override {
        (void)os::reg::remove_value(os::reg::Root::hkcu, korv_mode::RUN_KEY, korv_mode::RUN_VALUE);
    }
};

TEST_F(WineAgent, OneAtATimeReportsItsHotkeyAndEndsWhenNoLongerWanted) {
    korv(true, "ctrl+shift+f11");
    auto first = std::async(std::launch::async, [&] { return os::proc::run(agent, std::chrono::seconds(120), true); });
    ASSERT_TRUE(eventually([] { return korv_mode::agent_running(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file().has_value(); }, std::chrono::seconds(30)));
    auto file = korv_mode::read_agent_file();
    EXPECT_EQ(file->hotkey, "ctrl+shift+f11");
    // whether Wine's display lets it have the key is Wine's business; the report must match it
    EXPECT_EQ(korv_mode::auto_state().hotkey_ok, file->ok);

    auto second = os::proc::run(agent, std::chrono::seconds(60), true);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_TRUE(second->finished);
    EXPECT_EQ(second->code, 0u);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // a hotkey alone keeps it going; clearing both ends it at its next tick
    korv(false, "ctrl+alt+a");
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file()->hotkey == "ctrl+alt+a"; }, std::chrono::seconds(30)));
    korv(false, "");
    auto cleared = Clock::now();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto took = Clock::now() - cleared;
    auto r = first.get();
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(r->code, 0u);
    // one tick, and the slack of a loaded test machine
    EXPECT_LT(took, korv_mode::TICK * 3) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(korv_mode::agent_running());
}

TEST_F(WineAgent, StartedWithNeitherItRemovesItsStartValue) {
    ASSERT_TRUE(korv_mode::autostart(true));
    auto value = os::reg::get_text(os::reg::Root::hkcu, korv_mode::RUN_KEY, korv_mode::RUN_VALUE);
    ASSERT_TRUE(value);
    // the running test program stands for Korvelin.exe here; the value is its path, quoted
    EXPECT_EQ(*value, korv_mode::start_command(os::exe_path()));
    EXPECT_EQ(value->front(), '"');
    auto r = os::proc::run(agent, std::chrono::seconds(60), true);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->finished);
    EXPECT_FALSE(os::reg::get(os::reg::Root::hkcu, korv_mode::RUN_KEY, korv_mode::RUN_VALUE));
    EXPECT_FALSE(std::filesystem::exists(korv_mode::agent_json()));
}

}  // namespace
