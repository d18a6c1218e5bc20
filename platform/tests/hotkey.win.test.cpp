// The Windows message queue under Wine: WM_HOTKEY and WM_TIMER come out of wait(), other messages are
// skipped, and WM_QUIT ends it.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os/hotkey.h"

namespace {

TEST(WinHotkeyQueue, MessagesOfTheThread) {
    using os::hotkey::Event;
    os::hotkey::Queue q(std::chrono::seconds(30));
    ASSERT_TRUE(q.ok());
    auto self = ::GetCurrentThreadId();
    ASSERT_TRUE(::PostThreadMessageW(self, WM_APP, 0, 0));
    ASSERT_TRUE(::PostThreadMessageW(self, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'A')));
    EXPECT_EQ(q.wait(), Event::hotkey);
    ASSERT_TRUE(::PostThreadMessageW(self, WM_TIMER, 0, 0));
    EXPECT_EQ(q.wait(), Event::timer);
    ::PostQuitMessage(0);
    EXPECT_EQ(q.wait(), Event::ended);
}

}  // namespace
