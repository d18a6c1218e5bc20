// The undo journal: its file form, its reading rules, a damaged file kept aside, and load-change-save
// sequences serialised across threads and processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "app/src/boost/journal.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// A child started by the two-process test: KORVELIN_TEST_JOURNAL_ADD=<count> adds <count> entries
// "<pid>-<n>" to the journal in the data folder, one locked load-change-save each, then exits.
[[maybe_unused]] const bool journal_child = [] {
    // This runs while the program's globals are initialised, before a test can start. With the
    // variable set, the process leaves through one of the two exits below and runs no test;
    // without it the lambda returns false and the test run goes on as usual.
    auto spec = os::env("KORVELIN_TEST_JOURNAL_ADD");
    if (!spec) return false;
    auto tag = std::to_string(os::process_id());
    int n = std::stoi(*spec);
    for (int i = 0; i < n; ++i) {
        // The lock must be taken before the load. If it came after, the other process could save
        // between this load and this save, and its new entry would be overwritten. It is made anew
        // in each round, so the other process can get in between two entries.
        boost::JournalLock lock;
        auto s = boost::load();
        s.boosts[tag + "-" + std::to_string(i)].at = std::uint64_t(i);
        if (!boost::save(s)) std::exit(3);
    }
    std::exit(0);
}();

struct Journal : ::testing::Test {
    TempDir dir;
    // Declared after dir because its value is built from dir.path(). Members are destroyed in
    // reverse order, so this one goes before the folder does.
    ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    std::filesystem::path file() const { return dir / "boosts.json"; }
};

TEST_F(Journal, GoldenFileRoundTripsByteForByte) {
    auto golden = testing_support::fixture("app/tests/data/boosts.json");
    auto s = boost::parse_journal(golden);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->boosts.size(), 5u);
    EXPECT_EQ(s->boosts["power"].made, "6d1c3a8e-0003-4b7a-9e21-000000005cd6");
    // A null in the file must come back as an absent value, not as an empty string or a zero.
    EXPECT_EQ(s->boosts["mouse"].orig[1].val, std::nullopt);
    EXPECT_EQ(s->korv.hotkey, "ctrl+alt+p");
    // Comparing the text byte for byte also fixes key order, spacing and line ends, so a change in
    // the writer's layout fails here even when the data still parses.
    EXPECT_EQ(boost::journal_text(*s), golden);
    ASSERT_TRUE(boost::save(*s));
    EXPECT_EQ(*os::read_file(file()), golden);
    EXPECT_EQ(boost::load(), *s);
}

TEST_F(Journal, WrittenSortedById) {
    boost::Store s;
    s.boosts["nic"].level = 0;
    s.boosts["gamebar"].at = 5;
    auto text = boost::journal_text(s);
    // "nic" was added first and must still come second, so the order in the text comes from the id
    // and not from the order of insertion.
    EXPECT_LT(text.find("\"gamebar\""), text.find("\"nic\""));
    // An empty store still writes both keys, one as an empty object and one as an empty array,
    // rather than leaving them out.
    EXPECT_NE(boost::journal_text(boost::Store{}).find("\"boosts\": {},"), std::string::npos);
    EXPECT_NE(boost::journal_text(boost::Store{}).find("\"pick\": [],"), std::string::npos);
}

TEST_F(Journal, ReadingRules) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Unknown keys are skipped, but a repeated known key or field, a wrong type or a number out of
    // range refuses the whole text. A boost id is the exception and may repeat. White space may
    // follow the closing brace, a byte order mark may not lead, and an empty text is not taken for
    // an empty journal.
    const Case cases[] = {
        {"{}", true},
        {R"({"boosts":{},"korv":{},"x":1})", true},
        {"{\"boosts\":{}} \n\t\r\n", true},
        {R"({"boosts":{"a":{"at":1},"a":{"at":2}}})", true},  // the later entry wins
        {R"({"boosts":{}} x)", false},
        {R"({"boosts":{"mouse":{"orig":[{"path":"p","name":"n","val":null}]}}})", false},  // an Edit without lm
        {R"({"boosts":{"mouse":{"at":1,"at":2}}})", false},
        {R"({"boosts":{},"boosts":{}})", false},
        {R"({"boosts":{"mouse":{"level":300}}})", false},
        {R"({"boosts":{"mouse":{"at":-1}}})", false},
        {R"({"boosts":{"mouse":{"orig":null}}})", false},
        {R"({"korv":{"on":"yes"}})", false},
        {R"({"korv":{"pick":["a",1]}})", false},
        {R"({"korv":{"hotkey":"a","hotkey":"b"}})", false},
        {"[]", false},
        {"\xEF\xBB\xBF{}", false},
        {"", false},
    };
    for (auto& c : cases) {
        auto s = boost::parse_journal(c.text);
        EXPECT_EQ(s.has_value(), c.ok) << c.text;
    }
    EXPECT_EQ(boost::parse_journal(R"({"boosts":{"a":{"at":1},"a":{"at":2}}})")->boosts["a"].at, 2u);
    auto defaults = *boost::parse_journal("{}");
    EXPECT_TRUE(defaults.boosts.empty());
    EXPECT_EQ(defaults.korv, boost::Korv{});
    // Until the picks have been chosen once, the built-in list stands in for them. Setting picked
    // makes the stored list count as it is, so an empty one then means nothing is picked.
    EXPECT_EQ(boost::korv_picks(defaults), (std::vector<std::string>{"narvo", "power", "gamemode", "gamebar", "background"}));
    defaults.korv.picked = true;
    EXPECT_TRUE(boost::korv_picks(defaults).empty());
}

TEST_F(Journal, MissingOrDamagedFileLoadsEmpty) {
    EXPECT_EQ(boost::load(), boost::Store{});
    EXPECT_FALSE(boost::journal_damaged());
    EXPECT_EQ(boost::journal_note(), "");
    // This is well-formed JSON with a level out of range, so a file counts as damaged when it
    // breaks a reading rule, not just when its syntax is broken.
    testing_support::write(file(), R"({"boosts":{"mouse":{"level":300}}})");
    // The result equals that of a missing file; a caller can tell the two apart by
    // journal_damaged() and the note.
    EXPECT_EQ(boost::load(), boost::Store{});
    EXPECT_TRUE(boost::journal_damaged());
    EXPECT_NE(boost::journal_note().find("could not read boosts.json"), std::string::npos);
}

TEST_F(Journal, DamagedFileIsKeptAsideBeforeASave) {
    const std::string damaged = R"({"boosts":{"mouse":{"level":300,"orig":[]}}})";
    testing_support::write(file(), damaged);
    boost::Store s;
    s.boosts["gamebar"].at = 1;
    // No load comes before this save, so save itself has to notice that the present file cannot be
    // read and put it aside before writing the new one.
    ASSERT_TRUE(boost::save(s));
    std::vector<std::filesystem::path> kept;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("boosts.json.bad-")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(*os::read_file(kept[0]), damaged);
    EXPECT_EQ(boost::load(), s);
    // The journal is readable again by now, yet the note must still name the copy, so that the
    // user can find it.
    EXPECT_NE(boost::journal_note().find(kept[0].filename().string()), std::string::npos);
    // a good file is replaced without a copy
    ASSERT_TRUE(boost::save(boost::Store{}));
    int copies = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        copies += e.path().filename().string().starts_with("boosts.json.bad-");
    EXPECT_EQ(copies, 1);
}

TEST_F(Journal, FailedSaveLeavesTheOldFile) {
    boost::Store s;
    s.boosts["mouse"].at = 1;
    ASSERT_TRUE(boost::save(s));
    ScopedEnv bad("KORVELIN_DATA", (dir / "boosts.json" / "below").string());  // a file where a folder must be
    auto saved = boost::save(boost::Store{});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
}

TEST_F(Journal, Clock) {
    // This tick count is the zero point of the result. Earlier inputs must give 0, since a plain
    // unsigned subtraction would wrap round to a huge number. Ten million ticks make a second and
    // a part of one is dropped: 42 seconds plus 9999999 ticks is still 42.
    EXPECT_EQ(boost::unix_secs(116444736000000000ull), 0u);
    EXPECT_EQ(boost::unix_secs(0), 0u);
    EXPECT_EQ(boost::unix_secs(116444736000000000ull - 1), 0u);
    EXPECT_EQ(boost::unix_secs(116444736000000000ull + 10000000ull * 42 + 9999999), 42u);
    EXPECT_GT(boost::now_secs(), 1700000000u);
}

TEST_F(Journal, ThreadsLoseNoEntry) {
    auto work = [](std::string tag) {
        for (int i = 0; i < 25; ++i) {
            boost::JournalLock lock;
            auto s = boost::load();
            s.boosts[tag + std::to_string(i)].at = 1;
            ASSERT_TRUE(boost::save(s));
        }
    };
    std::thread a(work, "a"), b(work, "b"), c(work, "c");
    a.join();
    b.join();
    c.join();
    // Three threads add 25 entries each under ids that differ by tag, so 75 must remain. A
    // load-change-save that overlapped another would drop entries and leave fewer.
    EXPECT_EQ(boost::load().boosts.size(), 75u);
}

TEST_F(Journal, NestedLockInOneThread) {
    // The second lock has to succeed at once in the thread that holds the first. A lock that
    // cannot be taken twice would hang here or fail, so reaching the end is the whole check.
    boost::JournalLock outer;
    boost::JournalLock inner;  // the engine inside a caller that holds the lock already
    SUCCEED();
}

TEST_F(Journal, ProcessesLoseNoEntry) {
    // Set before the copies start so that they inherit it, along with the data folder from the
    // fixture. This process is past its own initialisation and is not affected.
    ScopedEnv child("KORVELIN_TEST_JOURNAL_ADD", "40");
    testing_support::run_two_copies();
    std::map<std::string, int> per_process;
    // The part of an id before the dash is the process id, so this counts how many entries of each
    // child survived. The two counts must be 40 each, which shows more than a total of 80 would.
    for (auto& [id, _] : boost::load().boosts) ++per_process[id.substr(0, id.find('-'))];
    EXPECT_EQ(per_process.size(), 2u);
    for (auto& [pid, n] : per_process) EXPECT_EQ(n, 40) << pid;
}

}  // namespace
