// The shared write-ahead rules: what becomes of an entry left in progress, for any journal that marks
// its entries the same way.
#include "app/src/core/write_ahead.h"

#include <gtest/gtest.h>

#include <map>

using core::ahead::Found;
using core::ahead::Mark;
using core::ahead::Verdict;

namespace {

TEST(WriteAhead, Verdicts) {
    // A fixed clock keeps every age below exact and the verdicts repeatable.
    constexpr std::uint64_t now = 1'800'000'000;
    const Mark plain{"apply", now - 5, false};
    const Mark helper_young{"apply", now - 5, true};
    // Exactly as old as the window, not one past it: the drop expected below shows that the wait
    // ends at that age, not after it.
    const Mark helper_old{"apply", now - core::ahead::helper_window, true};
    struct Case {
        const char* what;
        Mark mark;
        Found found;
        bool helper_done;
        Verdict want;
    };
    // A change or an unreadable place keeps the entry whatever the helper does. Only unchanged
    // places lead to wait or drop, and there the mark's age and helper_done decide. In the last
    // two rows the mark is later than now: 10 ahead still waits, 999 ahead is dropped, so a clock
    // set back cannot hold an entry for long.
    const Case cases[] = {
        {"a place changed: kept as applied", plain, Found::changed, false, Verdict::keep},
        {"a place that cannot be read: kept", plain, Found::unreadable, false, Verdict::keep},
        {"every place as it was: dropped", plain, Found::unchanged, false, Verdict::drop},
        {"a helper may still write", helper_young, Found::unchanged, false, Verdict::wait},
        {"a helper that has ended", helper_young, Found::unchanged, true, Verdict::drop},
        {"a helper past its time", helper_old, Found::unchanged, false, Verdict::drop},
        {"a helper's change is there", helper_young, Found::changed, false, Verdict::keep},
        {"a mark a little ahead of the clock", Mark{"apply", now + 10, true}, Found::unchanged, false, Verdict::wait},
        {"a mark far ahead (the clock was set back)", Mark{"apply", now + 999, true}, Found::unchanged, false, Verdict::drop},
    };
    for (auto& c : cases) EXPECT_EQ(core::ahead::verdict(c.mark, c.found, now, c.helper_done), c.want) << c.what;
}

struct Entry {
    int places = 0;  // how many of its places differ from their originals (-1: cannot be read)
    std::optional<Mark> in_progress;
};

TEST(WriteAhead, SettleKeepsDropsAndLeaves) {
    std::map<std::string, Entry> entries = {
        {"applied", {2, std::nullopt}},
        {"half-way", {1, Mark{"apply", 1, false}}},
        {"not begun", {0, Mark{"apply", 1, false}}},
        {"unreadable", {-1, Mark{"revert", 1, false}}},
        {"helper", {0, Mark{"apply", 100, true}}},
    };
    // The negative test comes first, since -1 is also non-zero and would otherwise count as
    // changed.
    auto read = [](const std::string&, const Entry& e) {
        return e.places < 0 ? Found::unreadable : e.places ? Found::changed : Found::unchanged;
    };
    // True reports that something was settled. At 120 the helper's mark is 20 old and stays.
    EXPECT_TRUE(core::ahead::settle(entries, 120, read));
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_FALSE(entries.count("not begun"));
    EXPECT_FALSE(entries.at("half-way").in_progress);
    EXPECT_FALSE(entries.at("unreadable").in_progress);
    EXPECT_TRUE(entries.at("helper").in_progress);  // within its window
    // The same clock again: only the waiting helper still has a mark, so nothing changes and the
    // answer is false.
    EXPECT_FALSE(core::ahead::settle(entries, 120, read));
    EXPECT_TRUE(core::ahead::settle(entries, 100 + core::ahead::helper_window, read));
    EXPECT_FALSE(entries.count("helper"));
}

TEST(WriteAhead, MarkJson) {
    Mark m{"auto on", 42, true};
    // Comparing the dumped text also pins the order of the keys, which a comparison of values
    // might not.
    EXPECT_EQ(core::ahead::mark_json(m).dump(), R"({"step":"auto on","since":42,"helper":true})");
    EXPECT_EQ(core::ahead::mark_from(core::ahead::mark_json(m)), m);
    // A mark without the helper key reads as one with no helper.
    EXPECT_EQ(core::ahead::mark_from(nlohmann::ordered_json::parse(R"({"step":"off","since":7})")), (Mark{"off", 7, false}));
    // In turn: no step, a step that is not text, a fractional since, a number for helper, and an
    // array in place of an object.
    for (auto* bad : {R"({"since":7})", R"({"step":1,"since":7})", R"({"step":"a","since":1.5})", R"({"step":"a","since":1,"helper":0})", "[]"})
        EXPECT_FALSE(core::ahead::mark_from(nlohmann::ordered_json::parse(bad))) << bad;
}

}  // namespace
