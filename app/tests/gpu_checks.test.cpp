// The graphics rows of the checkup: which card is measured for Resizable BAR, its memory windows from
// the configuration manager's raw descriptors, the size words at their boundaries, and the G-SYNC or
// FreeSync row for every card maker, G-SYNC state and refresh rate.
#include <gtest/gtest.h>

#include "app/src/gpu/checks.h"

namespace {

using diag::CheckState;
using gpu::Vrr;

// Both units are 64-bit, so a product such as 16 * GiB, which is 2^34, does not overflow.
constexpr std::uint64_t MiB = 1ull << 20, GiB = 1ull << 30;

// The third field gets the filler "x", because the card choice tested here is checked on the
// instance path and the name.
boost::Adapter adapter(const char* instance, const char* name) { return {instance, name, "x"}; }

TEST(GpuChecks, TheDedicatedCardIsMeasured) {
    auto nv = adapter("PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1\\4&1", "NVIDIA GeForce RTX 4070 SUPER");
    auto rx = adapter("PCI\\VEN_1002&DEV_747E\\4&2", "AMD Radeon RX 7800 XT");
    auto pro = adapter("PCI\\VEN_1002&DEV_7480\\4&3", "AMD Radeon PRO W7600");
    auto apu = adapter("PCI\\VEN_1002&DEV_164E\\3&4", "AMD Radeon(TM) Graphics");
    // Carries the same VEN and DEV numbers as apu, so the name is the difference between the two.
    // The fourth case expects neither to be measured.
    auto rx_glued = adapter("PCI\\VEN_1002&DEV_164E\\3&5", "Radeon(TM)RX Vega");  // no blank before "rx"
    auto uhd = adapter("PCI\\VEN_8086&DEV_A780\\3&6", "Intel(R) UHD Graphics 770");
    auto arc = adapter("pci\\ven_8086&dev_56a0\\3&7", "Intel(R) Arc(TM) A770 Graphics");
    auto other = adapter("PCI\\VEN_102B&DEV_0536\\3&8", "Matrox G200eW3 (Nuvoton)");
    struct Case {
        std::vector<boost::Adapter> list;
        std::optional<std::string> measured;
    };
    // List order matters: {uhd, nv} shows that an Intel UHD entry in front is passed over, while
    // {rx, nv} shows that the earlier of two candidates wins.
    const Case cases[] = {
        {{uhd, nv}, nv.name},
        {{rx, nv}, rx.name},  // two dedicated cards: the first in registry order
        {{apu, pro}, pro.name},
        {{apu, rx_glued, uhd}, std::nullopt},
        {{arc}, arc.name},  // the vendor id in any letter case
        {{other}, std::nullopt},
        {{}, std::nullopt},
    };
    for (auto& c : cases) {
        // Comparing optional names keeps "no card" apart from "the wrong card" in a failure
        // message.
        auto got = gpu::rebar_card(c.list);
        EXPECT_EQ(got ? std::optional<std::string>(got->name) : std::nullopt, c.measured);
    }
}

// Descriptor data as Windows gives it: count, type, allocation start at byte 8, end at byte 16.
std::vector<std::uint8_t> des(std::uint64_t start, std::uint64_t end, std::size_t size = 72) {
    // The count and type in bytes 0 to 7 stay zero, so the windows expected below have to come
    // from the two addresses and the buffer's size.
    std::vector<std::uint8_t> b(size, 0);
    // Writes the lowest byte first: a start of 0x1000 puts 0x00 at byte 8 and 0x10 at byte 9. The
    // size test in the loop keeps a short buffer from being written past its end.
    for (int i = 0; i < 8 && 8 + i < int(size); ++i) b[8 + i] = std::uint8_t(start >> (8 * i));
    for (int i = 0; i < 8 && 16 + i < int(size); ++i) b[16 + i] = std::uint8_t(end >> (8 * i));
    return b;
}

TEST(GpuChecks, TheBiggestMemoryWindow) {
    EXPECT_EQ(gpu::largest_window({}), std::nullopt);
    // The end address belongs to the window, so one is added: 0x7FFFFFFFFF - 0x7C00000000 + 1 =
    // 0x400000000, which is 16 GiB. The other window is 16 MiB and loses.
    EXPECT_EQ(gpu::largest_window({des(0xF6000000, 0xF6FFFFFF), des(0x7C00000000, 0x7FFFFFFFFF)}), 16 * GiB);
    EXPECT_EQ(gpu::largest_window({des(0x1000, 0x1000), des(0x2000, 0x1FFF)}), std::nullopt);  // end not above start
    // 24 bytes is the shortest buffer that holds both addresses, since the end address fills bytes
    // 16 to 23.
    EXPECT_EQ(gpu::largest_window({des(0, 0xFFF, 24)}), 4096u);
    // 23 bytes cut off the last byte of the end address. The 4097-byte buffer holds a good range
    // of 65536 bytes and is still refused for its length.
    EXPECT_EQ(gpu::largest_window({des(0, 0xFFF, 23), des(0, 0xFFFF, 4097)}), std::nullopt);  // sizes out of bounds
    // Here end - start + 1 would be 2^64, which does not fit in 64 bits, so the expected answer
    // stays at the largest value instead.
    EXPECT_EQ(gpu::largest_window({des(0, ~0ull)}), ~0ull);  // the whole address space does not wrap to 0
}

TEST(GpuChecks, SizeWordsAndResizableBarVerdicts) {
    struct Case {
        std::optional<std::uint64_t> largest;
        CheckState state;
        const char* found;
    };
    // Two limits decide the verdict: below 16 MiB there is no verdict, and the window must be
    // larger than 512 MiB to count as on. Sizes under 1 GiB are cut down to whole MB, so GiB - 1
    // reads 1023 MB, while larger ones are rounded to the nearest GB. The last case would wrap to
    // a tiny number if half a GiB were added before dividing.
    const Case cases[] = {
        {std::nullopt, CheckState::info, "Korvelin could not tell"},
        {16 * MiB - 1, CheckState::info, "Korvelin could not tell"},
        {16 * MiB, CheckState::look, "Off for Card (biggest window 16 MB)"},
        {256 * MiB, CheckState::look, "Off for Card (biggest window 256 MB)"},
        {512 * MiB, CheckState::look, "Off for Card (biggest window 512 MB)"},
        {512 * MiB + 1, CheckState::ok, "On for Card (512 MB window)"},
        {768 * MiB, CheckState::ok, "On for Card (768 MB window)"},
        {GiB - 1, CheckState::ok, "On for Card (1023 MB window)"},
        {GiB, CheckState::ok, "On for Card (1 GB window)"},
        {GiB + GiB / 2 - 1, CheckState::ok, "On for Card (1 GB window)"},
        {GiB + GiB / 2, CheckState::ok, "On for Card (2 GB window)"},  // halves up
        {5 * GiB / 2, CheckState::ok, "On for Card (3 GB window)"},
        {16 * GiB, CheckState::ok, "On for Card (16 GB window)"},
        {~0ull, CheckState::ok, "On for Card (17179869184 GB window)"},
    };
    for (auto& c : cases) {
        auto row = gpu::rebar_row("Card", c.largest);
        EXPECT_EQ(row.state, c.state) << c.found;
        EXPECT_EQ(row.found, c.found);
        EXPECT_EQ(row.id, "rebar");
        EXPECT_EQ(row.open, std::nullopt);
        // A row that could not tell still carries advice; an "ok" row is the one kind here without
        // a fix.
        EXPECT_EQ(row.fix.empty(), c.state == CheckState::ok) << c.found;
    }
    // 100 MiB falls in the "off" range, and just the first 54 characters of its advice are
    // compared, so the wording after them is free to change.
    EXPECT_EQ(gpu::rebar_row("Card", 100 * MiB).fix.substr(0, 54), "Restart into your BIOS and turn on Above 4G Decoding a");
}

TEST(GpuChecks, TheGSyncRowForEveryCardStateAndRate) {
    // The first number is the current rate and the second the highest the screen can do, so these
    // two differ in whether there is a rate to gain.
    gpu::MainScreen below{144u, 165u, "\\\\.\\DISPLAY1"}, at_top{165u, 165u, "\\\\.\\DISPLAY1"};
    const std::string fix_rate = "Open display settings and pick the highest refresh rate for your main screen.";
    struct Case {
        std::string_view vendor;
        gpu::MainScreen main;
        Vrr vrr;
        CheckState state;
        std::string found, fix;
    };
    // The expected sentence is a G-SYNC part followed by a rate part, joined per case because the
    // two vary independently.
    const std::string gs_on = "G-SYNC is on for the main screen", off = "G-SYNC is off, but the main screen supports it",
                      no = "The main screen does not use G-SYNC", cannot = "Korvelin cannot read this here",
                      s_below = ". The main screen is at 144 Hz but can do 165 Hz", s_top = ", at 165 Hz";
    // For NVIDIA, "off" asks for a look at any rate, while "on" and "no" do so when the screen
    // runs below its best. When both G-SYNC and the rate need attention, the G-SYNC advice wins
    // over fix_rate. The "amd" case passes Vrr::on and still expects "cannot read", so the G-SYNC
    // state counts for NVIDIA alone.
    const Case cases[] = {
        {"nvidia", below, Vrr::on, CheckState::look, gs_on + s_below, fix_rate},
        {"nvidia", at_top, Vrr::on, CheckState::ok, gs_on + s_top, ""},
        {"nvidia", below, Vrr::off, CheckState::look, off + s_below,
         "Open NVIDIA Control Panel, then Display, Set up G-SYNC, and tick Enable G-SYNC."},
        {"nvidia", at_top, Vrr::off, CheckState::look, off + s_top,
         "Open NVIDIA Control Panel, then Display, Set up G-SYNC, and tick Enable G-SYNC."},
        {"nvidia", below, Vrr::no, CheckState::look, no + s_below, fix_rate},
        {"nvidia", at_top, Vrr::no, CheckState::info, no + s_top, "That is fine. Play with VSync off."},
        {"nvidia", below, Vrr::unknown, CheckState::look, cannot + s_below, "Check it in your graphics card's app."},
        {"nvidia", at_top, Vrr::unknown, CheckState::info, cannot + s_top, "Check it in your graphics card's app."},
        {"nvidia", {}, Vrr::unknown, CheckState::info, cannot, "Check it in your graphics card's app."},  // no screen
        {"amd", below, Vrr::on, CheckState::look, cannot + s_below,
         "Check it in AMD Software: Gaming, then Display, AMD FreeSync."},
        {"intel", at_top, Vrr::unknown, CheckState::info, cannot + s_top,
         "Check it in Intel Graphics Software, under Display, Adaptive Sync."},
        {"", at_top, Vrr::unknown, CheckState::info, cannot + s_top, "Check it in your graphics card's app."},
        {"nvidia", {60u, 62u, {}}, Vrr::on, CheckState::ok, gs_on + ", at 60 Hz", ""},  // 60 + 2 is not below 62
        {"nvidia", {60u, 63u, {}}, Vrr::on, CheckState::look, gs_on + ". The main screen is at 60 Hz but can do 63 Hz", fix_rate},
    };
    for (auto& c : cases) {
        auto row = gpu::vrr_row(c.vendor, c.main, c.vrr);
        // Stops the test before the row is dereferenced below, as vrr_row may return nothing.
        ASSERT_TRUE(row) << c.found;
        EXPECT_EQ(row->id, "vrr");
        EXPECT_EQ(row->name, "G-SYNC or FreeSync");
        EXPECT_EQ(row->found, c.found);
        EXPECT_EQ(row->state, c.state) << c.found;
        EXPECT_EQ(row->fix, c.fix) << c.found;
        // The button to the display settings goes with the rate sentence, whatever the G-SYNC
        // state, so the expectation is taken from the text itself.
        bool is_below = c.found.find("but can do") != std::string::npos;
        EXPECT_EQ(row->open, is_below ? std::optional<std::string_view>("display") : std::nullopt) << c.found;
    }
    // another maker's card on a PC whose main screen cannot be read: no row at all
    EXPECT_EQ(gpu::vrr_row("amd", {}, Vrr::unknown), std::nullopt);
    // An empty maker name is treated like "amd" here. With "nvidia" the same unreadable screen
    // does give a row, as in the table above.
    EXPECT_EQ(gpu::vrr_row("", {}, Vrr::unknown), std::nullopt);
}

}  // namespace
