// The simulated PC's hotkeys: a press reaches the queue that registered its combination, and only it.
#include <gtest/gtest.h>

#include "platform/os/hotkey.h"
#include "platform/sim/machine.h"

namespace {

TEST(SimHotkey, APressReachesItsQueue) {
    using namespace os::hotkey;
    sim::reset();
    Queue mine(std::chrono::milliseconds(40));
    Queue other(std::chrono::milliseconds(40));
    ASSERT_TRUE(mine.add(1, mod_control | mod_alt | mod_norepeat, 0x41));
    ASSERT_TRUE(other.add(1, mod_control | mod_shift, 0x7A));
    sim::write([](sim::Machine& m) {
        m.hotkeys.pressed.push_back({mod_control | mod_shift, 0x7A});  // the other queue's
        m.hotkeys.pressed.push_back({mod_alt, 0x41});                  // nobody's: dropped
        m.hotkeys.pressed.push_back({mod_control | mod_alt, 0x41});
    });
    EXPECT_EQ(mine.wait(), Event::hotkey);
    EXPECT_EQ(mine.wait(), Event::timer);
    auto left = sim::read([](const sim::Machine& m) { return m.hotkeys.pressed; });
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].vk, 0x7Au);
    EXPECT_EQ(other.wait(), Event::hotkey);
    // a registration of a process that is gone holds nothing
    sim::write([](sim::Machine& m) { m.hotkeys.registered.push_back({999999, 1, 1, mod_alt, 0x50}); });
    EXPECT_TRUE(mine.add(2, mod_alt, 0x50));
    sim::reset();
}

}  // namespace
