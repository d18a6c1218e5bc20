// The memory modules of SMBIOS tables: fixtures of real layouts, malformed and truncated tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/src/diag/smbios.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using diag::MemoryModule;

// One structure: type, formatted length and field writes; strings follow; then the double NUL.
struct S {
    // This becomes the structure's first byte and picks its meaning: 17 is a memory module, 127
    // the end of the table.
    std::uint8_t type;
    // Counts the formatted area without the strings. It needs at least 2 for the type and length
    // bytes, and it must fit in one byte.
    std::size_t length;
    std::vector<std::pair<std::size_t, std::uint32_t>> words16, words32;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    std::vector<std::string> strings;
};

// Joins the structures behind an eight-byte header. A field write past a structure's length throws
// from at(), so a fixture can't spill into the strings by mistake.
Bytes build(const std::vector<S>& list, bool end = true) {
    Bytes t = {0, 3, 5, 0, 0, 0, 0, 0};
    for (auto& s : list) {
        Bytes f(s.length, 0);
        f[0] = s.type;
        f[1] = std::uint8_t(s.length);
        // Low byte first: 16384 is 0x4000 and becomes 00 40 at offsets o and o + 1.
        for (auto [o, v] : s.words16) f.at(o) = std::uint8_t(v), f.at(o + 1) = std::uint8_t(v >> 8);
        for (auto [o, v] : s.words32)
            for (int i = 0; i < 4; ++i) f.at(o + i) = std::uint8_t(v >> (8 * i));
        // Single bytes go in last and can fill half of a wider field, which tests a length that
        // cuts that field in two.
        for (auto [o, v] : s.bytes) f.at(o) = v;
        t.insert(t.end(), f.begin(), f.end());
        for (auto& str : s.strings) t.insert(t.end(), str.begin(), str.end()), t.push_back(0);
        // Without strings the structure still ends in two NULs: one from here and one from the
        // next line.
        if (s.strings.empty()) t.push_back(0);
        t.push_back(0);
    }
    // The end structure has type 127, length 4, a two-byte handle and an empty string set. With
    // end false the table stops right after the last structure's strings.
    if (end) t.insert(t.end(), {127, 4, 0xFF, 0xFE, 0, 0});
    return t;
}

// A DDR4 stick in the SMBIOS 3.x 92-byte layout.
S stick(std::uint16_t size, std::uint16_t speed, std::uint16_t configured, std::size_t length = 92,
        std::uint8_t type = 26) {
    // The configured speed fills offsets 32 and 33, so length must be at least 34 here or build()
    // throws.
    return {17, length, {{12, size}, {21, speed}, {32, configured}}, {}, {{18, type}},
            {"DIMM_A1", "BANK 0", "Kingston", "1234", "KF3600C16D4/16GX"}};
}

// The two structures of other types come first, so the walk has to step over their strings to
// reach the sticks. The empty slot between the sticks adds no module and doesn't end the walk.
TEST(Smbios, ModulesOfARealLayout) {
    auto t = build({{0, 26, {}, {}, {{4, 1}, {5, 2}, {8, 3}}, {"American Megatrends Inc.", "F12", "03/05/2021"}},
                    {2, 15, {}, {}, {}, {"Gigabyte Technology Co., Ltd.", "X570 AORUS ELITE"}},
                    stick(16384, 3600, 2133),
                    stick(0, 0, 0),  // empty slot
                    stick(16384, 3200, 2133)});
    auto m = diag::memory_modules(t);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (MemoryModule{"DDR4", 16384, 3600, 2133}));
    EXPECT_EQ(m[1], (MemoryModule{"DDR4", 16384, 3200, 2133}));
}

TEST(Smbios, SizeSpeedAndKindRules) {
    struct Case {
        const char* what;
        S s;
        std::vector<MemoryModule> out;
    };
    // A field counts only if its last byte lies inside the length: the speed at 21 and 22 needs
    // 23. Size 0x7FFF defers to the dword at 28 without its top bit, giving 65536. With 0x8000 set
    // the size is in KB: 2048 gives 2 MB, while 512 gives none. Speed 0xFFFF defers to offset 84
    // or 88, and reads as 0 if that dword doesn't fit.
    const Case cases[] = {
        {"extended size read at length 32", {17, 34, {{12, 0x7FFF}, {21, 4800}, {32, 4800}}, {{28, 0x80000000u | 65536}}, {{18, 34}}, {}},
         {{"DDR5", 65536, 4800, 4800}}},
        {"extended size needs length 32", {17, 31, {{12, 0x7FFF}, {21, 4800}}, {}, {{18, 34}, {28, 0x10}}, {}}, {}},
        {"extended size 0 is skipped", {17, 34, {{12, 0x7FFF}}, {{28, 0x80000000u}}, {}, {}}, {}},
        {"KB granularity", {17, 34, {{12, 0x8000 | 2048}}, {}, {}, {}}, {{"", 2, 0, 0}}},
        {"KB below 1 MB is skipped", {17, 34, {{12, 0x8000 | 512}}, {}, {}, {}}, {}},
        {"unknown size", {17, 34, {{12, 0xFFFF}}, {}, {}, {}}, {}},
        {"empty slot", {17, 34, {{12, 0}}, {}, {}, {}}, {}},
        {"length 13 is too short", {17, 13, {}, {}, {}, {}}, {}},
        {"length 14 has a size only", {17, 14, {{12, 8192}}, {}, {}, {}}, {{"", 8192, 0, 0}}},
        {"kind needs length 19", {17, 18, {{12, 8192}}, {}, {}, {}}, {{"", 8192, 0, 0}}},
        {"speed needs length 23", {17, 22, {{12, 8192}}, {}, {{18, 26}, {21, 0x80}}, {}}, {{"DDR4", 8192, 0, 0}}},
        {"configured needs length 34", {17, 33, {{12, 8192}, {21, 3200}}, {}, {{32, 0x80}}, {}}, {{"", 8192, 3200, 0}}},
        {"extended speed at length 92", {17, 92, {{12, 8192}, {21, 0xFFFF}, {32, 0xFFFF}}, {{84, 8400}, {88, 8000}}, {{18, 35}}, {}},
         {{"LPDDR5", 8192, 8400, 8000}}},
        {"extended speed needs 88", {17, 87, {{12, 8192}, {21, 0xFFFF}, {32, 3200}}, {}, {}, {}}, {{"", 8192, 0, 3200}}},
        {"extended configured needs 92", {17, 91, {{12, 8192}, {21, 0xFFFF}, {32, 0xFFFF}}, {{84, 6000}}, {}, {}},
         {{"", 8192, 6000, 0}}},
    };
    for (auto& c : cases) EXPECT_EQ(diag::memory_modules(build({c.s})), c.out) << c.what;
}

TEST(Smbios, KindWords) {
    const std::pair<std::uint8_t, std::string_view> kinds[] = {{24, "DDR3"}, {26, "DDR4"},  {27, "LPDDR"}, {30, "LPDDR"},
                                                               {34, "DDR5"}, {35, "LPDDR5"}, {25, ""},     {0x02, ""}};
    // The cast makes a failure print the number; a uint8_t would print as a character.
    for (auto [t, k] : kinds) EXPECT_EQ(diag::memory_kind(t), k) << int(t);
}

TEST(Smbios, MalformedTablesStopSafely) {
    auto good = build({stick(8192, 3200, 3200), stick(8192, 3200, 3200)});
    ASSERT_EQ(diag::memory_modules(good).size(), 2u);

    // every truncation gives a prefix of the modules and never reads past the buffer (ASan watches)
    for (std::size_t n = 0; n <= good.size(); ++n) {
        // The copy has exactly n bytes, so a read past the cut leaves the allocation instead of
        // landing in the rest of the good table.
        Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        auto m = diag::memory_modules(std::span<const std::uint8_t>(cut.data(), cut.size()));
        EXPECT_LE(m.size(), 2u) << n;
    }
    // the first stick's strings end exactly at the cut: its module is kept, the walk stops
    auto first = build({stick(8192, 3200, 3200)}, false);
    EXPECT_EQ(diag::memory_modules(first).size(), 1u);
    first.pop_back();  // no double NUL any more
    EXPECT_EQ(diag::memory_modules(first).size(), 1u);

    // type 127 stops the walk before later modules
    auto t = build({stick(8192, 3200, 3200)});
    auto more = build({stick(4096, 2400, 2400)});
    // Skips the second table's eight-byte header, so its stick follows directly behind the first
    // table's end structure. Walking on would give 2 modules.
    t.insert(t.end(), more.begin() + 8, more.end());
    EXPECT_EQ(diag::memory_modules(t).size(), 1u);

    // a length below 4 stops it
    Bytes bad = {0, 3, 5, 0, 0, 0, 0, 0, 17, 2, 0, 0, 0, 0};
    // The length of 2 doesn't even cover the type, length and handle, so no next structure can be
    // found from it.
    EXPECT_TRUE(diag::memory_modules(bad).empty());
    // a formatted area that would pass the end
    Bytes over = {0, 3, 5, 0, 0, 0, 0, 0, 17, 92, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20};
    EXPECT_TRUE(diag::memory_modules(over).empty());
    EXPECT_TRUE(diag::memory_modules({}).empty());
}

}  // namespace
