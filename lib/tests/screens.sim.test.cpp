/*
 * Lists the monitors of the simulated machine and checks that the result keeps the machine's own
 * order, also after two monitors have swapped places.
 */
#include <gtest/gtest.h>

#include "lib/config/screens.h"
#include "platform/sim/machine.h"

namespace {

TEST(ScreensSim, ListFollowsTheMachineInOrder) {
    sim::reset();
    auto list = win::screens::list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (win::Screen{"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true}));
    EXPECT_EQ(list[1].x, -1920);
    sim::write([](sim::Machine& m) { std::swap(m.monitors[0], m.monitors[1]); });
    EXPECT_EQ(win::screens::list()[0].name, "\\\\.\\DISPLAY2");
    sim::reset();
}

}  // namespace
