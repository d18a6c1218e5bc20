// Contract of the named-mutex and message-queue seams (both builds): one holder per name, the probe, the
// thread timer, and a key combination that only one registration can hold.
#include <gtest/gtest.h>

#include <thread>

#include "platform/os/env.h"
#include "platform/os/hotkey.h"
#include "platform/os/mutex.h"

namespace {

std::string unique_name(const char* what) {
    return std::string("Local\\KorvelinTest") + what + std::to_string(os::process_id());
}

TEST(NamedMutex, OneHolderAndAProbe) {
    auto name = unique_name("Mutex");
    EXPECT_FALSE(os::mutex_exists(name));
    auto first = os::NamedMutex::create(name);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(os::mutex_exists(name));
    EXPECT_TRUE(os::mutex_exists(name));  // probing does not take it
    auto second = os::NamedMutex::create(name);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, os::ALREADY_EXISTS);
    // from another thread, as from another process
    std::thread([&] { EXPECT_FALSE(os::NamedMutex::create(name)); }).join();
    os::NamedMutex moved = std::move(*first);
    EXPECT_FALSE(first->held());
    EXPECT_TRUE(os::mutex_exists(name));
    moved.release();
    EXPECT_FALSE(os::mutex_exists(name));
    auto again = os::NamedMutex::create(name);
    EXPECT_TRUE(again);
}

TEST(HotkeyQueue, TheTimerTicks) {
    os::hotkey::Queue q(std::chrono::milliseconds(30));
    ASSERT_TRUE(q.ok());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(q.wait(), os::hotkey::Event::timer);
    EXPECT_EQ(q.wait(), os::hotkey::Event::timer);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
}

TEST(HotkeyQueue, ACombinationHasOneHolder) {
    using namespace os::hotkey;
    // Ctrl+Alt+Shift+F13: nothing else on a test machine uses it
    constexpr std::uint32_t mods = mod_control | mod_alt | mod_shift, f13 = 0x7C;
    Queue a(std::chrono::seconds(10));
    Queue b(std::chrono::seconds(10));
    auto first = a.add(1, mods | mod_norepeat, f13);
    ASSERT_TRUE(first) << first.error().text();
    auto taken = b.add(1, mods, f13);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, ALREADY_REGISTERED);
    a.remove(1);
    auto now = b.add(1, mods | mod_norepeat, f13);
    EXPECT_TRUE(now) << now.error().text();
    b.remove(1);
    // a queue that goes unregisters what it still holds
    {
        Queue c(std::chrono::seconds(10));
        ASSERT_TRUE(c.add(2, mods, f13));
    }
    EXPECT_TRUE(a.add(1, mods, f13));
}

}  // namespace
