// The clean-up's rules and records that do not depend on the platform (both builds).
#include <gtest/gtest.h>

#include "app/src/cleanup/cleanup.h"
#include "platform/tests/support/testing.h"

namespace {

using cleanup::CleanSum;
using testing_support::ScopedEnv;

// Checks the clean-up's decisions with made-up inputs: which ages count as old, how a Recycle Bin
// answer becomes a sum, which drives are listed, and how the results are written as JSON. Times,
// bin answers and drives are passed in as plain values, while the Windows drive and the item
// folders are steered through environment variables set for one loop pass at a time. No files are
// created.
constexpr std::uint64_t SECOND = 10'000'000;  // file-time units
constexpr std::uint64_t NOW = 133'932'096'000'000'000ull;

TEST(CleanRules, AgeRule) {
    struct Case {
        std::uint64_t time, min_age;
        bool old;
    };
    // Times are in 100 ns units but min_age is in seconds. A day is 86,400 * 10,000,000 =
    // 864,000,000,000 units, and the limit itself counts as old; one unit less does not. Times
    // after NOW need their own answer, since an unsigned NOW - time would wrap round to a huge
    // age.
    const Case cases[] = {
        {NOW - 86'400 * SECOND, 86'400, true},      // exactly a day
        {NOW - 86'400 * SECOND + 1, 86'400, false},  // 100 ns short of a day
        {NOW - 90'000 * SECOND, 86'400, true},
        {NOW, 0, true},                              // crash dumps: any age, even now
        {NOW + 1, 0, false},                         // dated in the future
        {NOW + 1, 86'400, false},
        {0, 86'400, true},
    };
    for (auto& c : cases) EXPECT_EQ(cleanup::old_enough(c.time, NOW, c.min_age), c.old) << c.time << " " << c.min_age;
}

TEST(CleanRules, RecycleBinNumbers) {
    auto sum = [](os::Result<os::recycle::Info> r) {
        auto s = cleanup::bin_sum(r);
        return std::vector<std::uint64_t>{s.bytes, s.files, s.skipped};
    };
    EXPECT_EQ(sum(os::recycle::Info{123456789012, 7}), (std::vector<std::uint64_t>{123456789012, 7, 0}));
    // Negative numbers must become 0; converted straight to unsigned, -5 would read as
    // 18446744073709551611 bytes.
    EXPECT_EQ(sum(os::recycle::Info{-5, -1}), (std::vector<std::uint64_t>{0, 0, 0}));
    // A failed query gives the same zeros as an empty bin, and does not count as skipped.
    EXPECT_EQ(sum(std::unexpected(os::Error{0x80004005u, "Unspecified error"})), (std::vector<std::uint64_t>{0, 0, 0}));
}

TEST(CleanRules, DrivesKeepFixedOnesWithASizeInLetterOrder) {
    using os::drives::Type;
    // letters no test machine has, so that their kind is unknown on both builds
    const os::drives::Drive list[] = {
        {"W:\\", Type::fixed, "", 2000, 500, true},
        {"Q:\\", Type::fixed, "", 1000, 10, true},
        {"R:\\", Type::removable, "", 1000, 10, true},
        {"S:\\", Type::remote, "", 1000, 10, true},
        {"T:\\", Type::fixed, "", 0, 0, true},      // no size
        {"U:\\", Type::fixed, "", 100, 10, false},  // GetDiskFreeSpaceExW failed
        {"", Type::fixed, "", 100, 10, true},
    };
    // W: comes before Q: in the input, so the result also proves the sorting. R: and S: drop out
    // by type, T: for its zero size, U: because it did not answer, and the last for its empty
    // letter.
    auto d = cleanup::drives(list, "W:");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].letter, "Q:");
    EXPECT_FALSE(d[0].windows);
    EXPECT_EQ(d[1].letter, "W:");
    EXPECT_TRUE(d[1].windows);
    EXPECT_EQ(d[1].free, 500u);
    EXPECT_EQ(d[1].total, 2000u);
    EXPECT_FALSE(d[1].spinning.has_value());
    EXPECT_FALSE(cleanup::drives(list, "w:")[1].windows);  // the text compared exactly
}

TEST(CleanRules, WindowsDriveText) {
    // Unset falls back to C:, but a variable that is set and empty stays empty. The upper-casing
    // of "d:" matters because drives() compares the text exactly.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "C:"}, {"d:", "D:"}, {"E:", "E:"}, {"", ""}};
    for (auto& [value, want] : cases) {
        ScopedEnv env("SystemDrive", value);
        EXPECT_EQ(cleanup::windows_drive(), want);
    }
}

TEST(CleanRules, RecordsInTheirKeyOrder) {
    cleanup::CleanScan s;
    s.items.push_back({"bin", "Recycle Bin", "about", CleanSum{10, 2, 0}, false});
    s.drives.push_back({"C:", 5, 9, true, true});
    s.drives.push_back({"D:", 1, 2, std::nullopt, false});
    // Comparing the dumped text pins the key order too, and shows that an unknown `spinning` is
    // written as null rather than false.
    EXPECT_EQ(cleanup::to_json(s).dump(),
              R"({"items":[{"id":"bin","name":"Recycle Bin","about":"about","sum":{"bytes":10,"files":2,"skipped":0},)"
              R"("tick":false}],"drives":[{"letter":"C:","free":5,"total":9,"spinning":true,"windows":true},)"
              R"({"letter":"D:","free":1,"total":2,"spinning":null,"windows":false}]})");
    // The largest 64-bit value must come out digit for digit; a signed number would print -1 and a
    // double would lose the last digits.
    EXPECT_EQ(cleanup::sum_json(CleanSum{18446744073709551615ull, 1, 2}).dump(),
              R"({"bytes":18446744073709551615,"files":1,"skipped":2})");
}

TEST(CleanRules, NoFolderWithoutAnAbsoluteLocalAppData) {
    // Unset, empty, and a relative path with each kind of slash: none may yield a folder, since a
    // relative one would depend on the current directory.
    for (auto v : {std::optional<std::string>{}, std::optional<std::string>{""},
                   std::optional<std::string>{"AppData/Local"}, std::optional<std::string>{"Users\\x\\AppData\\Local"}}) {
        ScopedEnv env("LOCALAPPDATA", v);
        EXPECT_FALSE(cleanup::folder("temp"));
        EXPECT_FALSE(cleanup::folder("crash"));
        auto cleared = cleanup::clear(std::vector<std::string>{"temp", "crash"});
        EXPECT_EQ(cleared.files + cleared.bytes + cleared.skipped, 0u);
    }
}

}  // namespace
