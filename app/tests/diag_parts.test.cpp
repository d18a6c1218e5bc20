// The checkup's parts, links, monitor list and registry decoding, as pure functions of their readings.
#include <gtest/gtest.h>

#include "app/src/diag/checkup.h"
#include "app/src/diag/registry.h"

namespace {

using namespace diag;

TEST(Parts, Processor) {
    EXPECT_EQ(processor_part("Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz"), "Intel Core i7-9700K @ 3.60GHz");
    // removed pieces between blanks leave a double blank; nothing is trimmed again
    EXPECT_EQ(processor_part("Intel(R) Core(TM) i7 CPU @ 3GHz"), "Intel Core i7 @ 3GHz");
    // Here the mark alone is removed and the blanks on both sides stay. "CPU" must take one blank
    // with it, because "i7 CPU @" becomes "i7 @" with a single blank.
    EXPECT_EQ(processor_part("Genuine (R) Intel"), "Genuine  Intel");
    EXPECT_EQ(processor_part("AMD Ryzen 9 7950X 16-Core Processor"), "AMD Ryzen 9 7950X 16-Core Processor");
}

TEST(Parts, AdaptersAndGraphics) {
    constexpr std::uint64_t gib = 1ull << 30;
    std::vector<GpuEntry> list = {{"AMD Radeon(TM) Graphics", "", 512 * 1024 * 1024, ""},
                                  {"NVIDIA GeForce RTX 3080", "", 10 * gib, ""},
                                  {"Second 10 GB card", "", 10 * gib, ""}};
    // Sorts in place, largest memory first. The sort has to be stable: the two 10 GB cards tie,
    // and the one listed first stays first.
    adapter_order(list);
    EXPECT_EQ(list[0].desc, "NVIDIA GeForce RTX 3080");  // equal memory keeps the key order
    EXPECT_EQ(list[1].desc, "Second 10 GB card");
    EXPECT_EQ(list[2].desc, "AMD Radeon(TM) Graphics");
    struct Case {
        std::uint64_t memory;
        std::string out;
    };
    // Below 1 GiB no size is shown, and that is decided before rounding, as gib - 1 would round to
    // 1 GB. From there halves go up: 11.5 gives 12 and 10.5 gives 11. The last value is 6 MiB
    // short of 12 GiB and still reads 12 GB.
    const Case cases[] = {{gib / 2, "X"}, {gib - 1, "X"}, {gib, "X (1 GB)"}, {gib * 23 / 2, "X (12 GB)"},
                          {gib * 21 / 2, "X (11 GB)"}, {12878610432ull, "X (12 GB)"}};
    for (auto& c : cases) EXPECT_EQ(graphics_part({"X", "", c.memory, ""}), c.out) << c.memory;
}

TEST(Parts, BoardBiosMemoryWindowsScreens) {
    EXPECT_EQ(motherboard_part({"ASUSTeK COMPUTER INC.", "ROG STRIX B550-F", "", ""}),
              "ASUSTeK COMPUTER INC. ROG STRIX B550-F");
    // Empty pieces leave no stray blank. For the BIOS the version is the piece that counts:
    // without it a date gives nothing.
    EXPECT_EQ(motherboard_part({"", "B550", "", ""}), "B550");
    EXPECT_EQ(motherboard_part({}), "");
    EXPECT_EQ(bios_part({"", "", "2803", "04/27/2022"}), "2803 (04/27/2022)");
    EXPECT_EQ(bios_part({"", "", "2803", ""}), "2803");
    EXPECT_EQ(bios_part({"", "", "", "04/27/2022"}), "");

    // The sizes are in MB and are added up: 2 x 16384 / 1024 = 32. With mixed types the first
    // module names the type.
    std::vector<MemoryModule> two = {{"DDR4", 16384, 3600, 3600}, {"DDR5", 16384, 0, 0}};
    EXPECT_EQ(memory_part(two, 0), "32 GB DDR4");
    EXPECT_EQ(memory_part({{"", 8192, 0, 0}}, 0), "8 GB");
    EXPECT_EQ(memory_part({{"", 512, 0, 0}}, 0), "");  // 0 GB
    // With no modules the physical total is used instead. 17112125440 bytes are about 15.94 GiB
    // and go up to 16, while an exact 16 GiB stays 16. The module sum above does not round up: 512
    // MB gives no text.
    EXPECT_EQ(memory_part({}, 17112125440ull), "16 GB");  // physical total rounded up
    EXPECT_EQ(memory_part({}, 16ull << 30), "16 GB");
    EXPECT_EQ(memory_part({}, 0), "");

    struct Build {
        std::string text;
        std::uint32_t out;
    };
    // One leading plus is accepted, and the whole text must be a number that fits 32 bits.
    // Anything else gives 0, which windows_part takes as unknown and answers with an empty text.
    const Build builds[] = {{"22631", 22631}, {"+22000", 22000}, {"21999", 21999}, {"", 0}, {"22000a", 0},
                            {"4294967295", 4294967295u}, {"4294967296", 0}, {"-1", 0}, {"++1", 0}};
    for (auto& b : builds) EXPECT_EQ(parse_build(b.text), b.out) << b.text;
    EXPECT_EQ(windows_part(22000, "21H2"), "Windows 11 21H2");
    EXPECT_EQ(windows_part(21999, ""), "Windows 10");
    EXPECT_EQ(windows_part(0, "22H2"), "");
    EXPECT_EQ(screens_part(0), "");
    EXPECT_EQ(screens_part(1), "1 screen");
    EXPECT_EQ(screens_part(3), "3 screens");
}

TEST(Links, GpuAndBiosWords) {
    // The model family is enough: "GeForce GTX 1060" and "Radeon RX 580 Series" get their links
    // without the maker's name.
    const std::pair<const char*, std::optional<std::string>> gpu[] = {
        {"NVIDIA GeForce RTX 4070", "gpu:nvidia"},    {"GeForce GTX 1060", "gpu:nvidia"},
        {"AMD Radeon RX 7800 XT", "gpu:amd"},         {"Radeon RX 580 Series", "gpu:amd"},
        {"Intel(R) UHD Graphics 770", "gpu:intel"},   {"Intel(R) Arc(TM) A770", "gpu:intel"},
        {"Parsec Virtual Display", std::nullopt},
    };
    for (auto& [d, l] : gpu) EXPECT_EQ(gpu_link(d), l) << d;
    // The order of the tests decides when two names match: "ASUS with hp inside" goes to asus.
    // AORUS gets no link here, although board_advice treats it as Gigabyte.
    const std::pair<const char*, std::optional<std::string>> bios[] = {
        {"ASUSTeK COMPUTER INC.", "bios:asus"},       {"ASUS with hp inside", "bios:asus"},
        {"Micro-Star International Co., Ltd.", "bios:msi"}, {"MSI", "bios:msi"},
        {"Gigabyte Technology Co., Ltd.", "bios:gigabyte"}, {"AORUS", std::nullopt},
        {"ASRock", "bios:asrock"},                    {"Dell Inc.", "bios:dell"},
        {"Alienware", "bios:dell"},                   {"Hewlett-Packard", "bios:hp"},
        {"HP", "bios:hp"},                            {"LENOVO", "bios:lenovo"},
        {"Acer", "bios:acer"},                        {"", std::nullopt},
        {"System manufacturer", std::nullopt},
    };
    for (auto& [m, l] : bios) EXPECT_EQ(bios_link(m), l) << m;
}

TEST(Monitors, OrderNamesAndRates) {
    // Each entry has the device, its left edge and whether it is the main screen. The main screen
    // comes first and the rest go from left to right, which gives DISPLAY1, DISPLAY2 (-1920),
    // DISPLAY3 (2560), DISPLAY4 (5120).
    std::vector<MonitorEntry> list = {{"\\\\.\\DISPLAY3", 2560, false},
                                      {"\\\\.\\DISPLAY2", -1920, false},
                                      {"\\\\.\\DISPLAY1", 0, true},
                                      {"\\\\.\\DISPLAY4", 5120, false}};
    auto modes = [](std::string_view dev) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
        if (dev == "\\\\.\\DISPLAY1") return std::pair{144u, 165u};
        if (dev == "\\\\.\\DISPLAY2") return std::pair{1u, 60u};   // the default-rate value
        if (dev == "\\\\.\\DISPLAY3") return std::pair{60u, 60u};
        return std::nullopt;                                       // DISPLAY4 cannot be read
    };
    auto out = screen_rates(list, modes);
    // DISPLAY2 and DISPLAY4 drop out, the first for its current rate of 1 and the second because
    // it has no reading. The count is asserted first, as the lines below index into the list.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (ScreenRate{"Main screen", 144, 165, true}));
    EXPECT_EQ(out[1], (ScreenRate{"Screen 3", 60, 60, false}));  // keeps its position after the dropped one
    EXPECT_TRUE(screen_rates({}, modes).empty());
}

TEST(Registry, NumbersAndTextsByLayout) {
    using os::reg::Value;
    namespace t = os::reg::type;
    EXPECT_EQ(reg_number(os::reg::dword(7)), 7u);
    EXPECT_EQ(reg_number(os::reg::qword(12878610432ull)), 12878610432ull);
    EXPECT_EQ(reg_number(Value{t::binary, {1, 0, 0, 0}}), 1u);  // layout, not type: 4 bytes
    // Four bytes make a number, read with the lowest byte first; three bytes give none.
    EXPECT_EQ(reg_number(Value{t::binary, {1, 0, 0}}), std::nullopt);
    // a text is never a number (UTF-16 "1" would otherwise read as 49)
    EXPECT_EQ(reg_number(os::reg::sz("1")), std::nullopt);
    EXPECT_EQ(reg_text(os::reg::sz("  NVIDIA   GeForce ")), "NVIDIA GeForce");
    // A text with nothing but blanks counts as missing, so callers do not have to test for an
    // empty one.
    EXPECT_EQ(reg_text(os::reg::sz("")), std::nullopt);
    EXPECT_EQ(reg_text(os::reg::sz("   ")), std::nullopt);
    EXPECT_EQ(reg_text(os::reg::multi_sz({"first", "second"})), "first");
    // The bytes are UTF-16 with the low byte first: 'A',0 and 'B',0 make two characters, and the
    // fifth byte is half of a third. No closing NUL is needed.
    EXPECT_EQ(reg_text(Value{t::sz, {'A', 0, 'B', 0, 'C'}}), "AB");  // odd last byte dropped
    EXPECT_EQ(reg_text(Value{t::binary, {'A', 0, 'B', 0}}), "AB");
    // The bytes of this number, 41 00 00 00, would read as "A". Binary data may be taken as text,
    // but a DWORD may not.
    EXPECT_EQ(reg_text(os::reg::dword(0x41)), std::nullopt);
}

}  // namespace
