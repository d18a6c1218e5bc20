// The checkup's seam facilities answer in both builds: clocks, display modes, device lists, firmware
// tables and version resources, including their failures.
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/devices.h"
#include "platform/os/display.h"
#include "platform/os/firmware.h"
#include "platform/os/monitors.h"
#include "platform/os/text.h"
#include "platform/os/version.h"

namespace {

TEST(Hardware, Clocks) {
    EXPECT_GT(os::uptime_ms(), 0u);
    auto d = os::local_date();
    // Wants the full calendar year; one counted from 1900, as in the C library's tm, would fail
    // here.
    EXPECT_GE(d.year, 2024);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_GE(d.day, 1);
    EXPECT_LE(d.day, 31);
}

TEST(Hardware, DisplayModes) {
    // An unknown display is a failure and not an empty mode. This comes before the skip, so it is
    // checked on machines without a display too.
    EXPECT_FALSE(os::display::current("\\\\.\\DISPLAY97"));
    EXPECT_FALSE(os::display::mode("\\\\.\\DISPLAY97", 0));
    auto list = os::monitors();
    if (list.empty()) GTEST_SKIP() << "no display";
    // The device name is padded to a fixed length; c_str() makes the view end at the first zero,
    // so no padding gets into the name.
    auto name = os::to_utf8(std::u16string_view(list[0].device.c_str()));
    auto cur = os::display::current(name);
    ASSERT_TRUE(cur) << name;
    EXPECT_GT(cur->width, 0u);
    EXPECT_GT(cur->height, 0u);
}

TEST(Hardware, DeviceLists) {
    // A class that is not a GUID is an error, not a list without entries.
    EXPECT_FALSE(os::devices::list("not a class", 10));
    auto all = os::devices::list(std::nullopt, 4000);
    ASSERT_TRUE(all);
    EXPECT_LE(all->size(), 4000u);
    for (auto& e : *all) {
        EXPECT_LE(e.hardware_id.size(), os::devices::registry_property_bytes);
        EXPECT_LE(e.friendly_name.size(), os::devices::registry_property_bytes);
        EXPECT_LE(e.device_desc.size(), os::devices::registry_property_bytes);
        EXPECT_LE(e.bus_desc.size(), os::devices::bus_property_bytes);
    }
    EXPECT_TRUE(os::devices::list("{4d36e96f-e325-11ce-bfc1-08002be10318}", 4000));
    // Reaching the maximum count shortens the list and does not make the call fail.
    auto one = os::devices::list(std::nullopt, 1);
    ASSERT_TRUE(one);
    EXPECT_LE(one->size(), 1u);
}

TEST(Hardware, FirmwareAndVersionFailures) {
    EXPECT_FALSE(os::firmware::table(0x12345678, 0, 1 << 20));
    // The table may be unavailable on a given machine, so its size is checked only when there is
    // one.
    if (auto t = os::firmware::table(os::firmware::rsmb, 0, 1 << 20)) {
        EXPECT_GE(t->size(), 8u);
    }
    EXPECT_FALSE(os::file_version_info("Z:\\no\\such\\file.exe", 4 << 20));
}

}  // namespace
