// bench.json: the exact file form, the strict reader, the list operations, the label and delete
// commands' work, a damaged file kept aside, and load-change-save sequences that do not undo each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "app/src/bench/runs.h"
#include "platform/tests/support/testing.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// A run whose numbers agree with each other: 14400 frames in 60 s are 240 per second, and started
// is the id without its milliseconds. The heavy, trace and curve lists stay empty, so the file
// form shows how empty lists are written.
bench::Run sample() {
    bench::Run r;
    r.id = 1735718400123;
    r.game = "cs2";
    r.name = "Counter-Strike 2";
    r.exe = "cs2.exe";
    r.label = "before";
    r.started = 1735718400;
    r.secs = 60;
    // In the order of the stored keys: frames, secs, avg_fps, low1, low01, avg_ms, p99_ms,
    // stutters.
    r.stats = {14400, 60.0, 240.0, 180.5, 95.25, 1000.0 / 240.0, 5.5, 3};
    r.boosts = {"gamemode", "power"};
    return r;
}

// A bare run for the list tests, told apart by its id; all other stats and lists keep their
// defaults.
bench::Run with_id(std::uint64_t id, std::string label = "") {
    bench::Run r;
    r.id = id;
    r.started = id / 1000;
    r.label = std::move(label);
    r.name = "r" + std::to_string(id);
    return r;
}

// Opened as binary so that line ends reach the comparison unchanged on Windows. A missing file
// reads as an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::uint64_t> ids(const std::vector<bench::Run>& runs) {
    std::vector<std::uint64_t> out;
    for (auto& r : runs) out.push_back(r.id);
    return out;
}

TEST(BenchRuns, FileFormExactly) {
    EXPECT_EQ(bench::store_text({}), "{\n  \"runs\": []\n}");
    // Pins the two-space indent, the key order, whole doubles written as 60.0 and the missing
    // newline at the end.
    EXPECT_EQ(bench::store_text({sample()}),
              R"({
  "runs": [
    {
      "id": 1735718400123,
      "game": "cs2",
      "name": "Counter-Strike 2",
      "exe": "cs2.exe",
      "label": "before",
      "started": 1735718400,
      "secs": 60,
      "stats": {
        "frames": 14400,
        "secs": 60.0,
        "avg_fps": 240.0,
        "low1": 180.5,
        "low01": 95.25,
        "avg_ms": 4.166666666666667,
        "p99_ms": 5.5,
        "stutters": 3
      },
      "boosts": [
        "gamemode",
        "power"
      ],
      "heavy": [],
      "trace": [],
      "curve": []
    }
  ]
})");
    // the answers are compact: the only blank is the one inside the name
    auto answer = bench::runs_json({sample()}).dump();
    // "Counter-Strike" has 14 characters, so the blank sits 14 after the start of the name.
    // Indented output would have one much earlier.
    EXPECT_EQ(answer.find(' '), answer.find("Counter-Strike 2") + 14);
    EXPECT_EQ(answer.find('\n'), std::string::npos);
}

TEST(BenchRuns, EveryStoredValueReadsBack) {
    auto r = sample();
    // A character outside ASCII plus a quote, a backslash, a newline and a tab, all of which must
    // survive the escaping.
    r.name = "Tom Clancy\xE2\x80\x99s \"Siege\"\\\n\ttab";
    // The counts are the largest 32-bit values. 0.30000000000000004 needs all 17 digits to come
    // back as the same double.
    r.stats = {4294967295u, 0.1, 1e-300, 123456789.123456789, 1.0 / 3.0, 5e300, 0.30000000000000004, 4294967295u};
    // A double cannot hold this value exactly, so the id has to be read as an integer.
    r.id = UINT64_MAX;
    r.heavy = {"Discord", "OBS Studio"};
    // 0 and 5000 are the ends of the accepted range for a frame time, and both must pass.
    r.trace = {4.17, 0, 5000, 16.67};
    r.curve = std::vector<double>(bench::curve_points, 6.94);
    std::vector<bench::Run> runs{r, with_id(7, "after")};
    EXPECT_EQ(bench::parse_store(bench::store_text(runs)), runs);
}

TEST(BenchRuns, StrictReading) {
    const std::string ok = R"({"runs":[{"id":5,"label":"after"}]})";
    // Absent keys take their defaults and unknown ones are skipped, while a wrong value in a known
    // key refuses the whole text.
    auto tolerant = bench::parse_store(ok);
    ASSERT_TRUE(tolerant);
    ASSERT_EQ(tolerant->size(), 1u);
    bench::Run bare;
    bare.id = 5;
    bare.label = "after";
    EXPECT_EQ((*tolerant)[0], bare);
    // No "runs" key means an empty list, not an error.
    EXPECT_EQ(bench::parse_store(R"({"other":1})"), std::vector<bench::Run>{});
    EXPECT_EQ(bench::parse_store(" {\"runs\":[],\"x\":{\"y\":[1]}} \r\n\t"), std::vector<bench::Run>{});
    EXPECT_TRUE(bench::parse_store(R"({"runs":[{"id":1,"later":true,"stats":{"more":null}}]})"));

    // The two large integers are 2^64 and 2^32, each one past what its field holds, and 1e400 is
    // beyond a double. The last entries are text after the end, a byte order mark, a byte that is
    // not UTF-8, and nothing at all.
    const char* refused[] = {
        R"({"runs":[{"id":1,"label":"before","label":"after"}]})",  // a key twice in a run
        R"({"runs":[{"stats":{"frames":1,"frames":2}}]})",          // ... in the stats
        R"({"runs":[],"runs":[]})",                                  // ... at the top
        R"({"runs":[{"id":-1}]})",
        R"({"runs":[{"id":1.5}]})",
        R"({"runs":[{"id":null}]})",
        R"({"runs":[{"id":18446744073709551616}]})",
        R"({"runs":[{"secs":4294967296}]})",
        R"({"runs":[{"stats":{"stutters":-1}}]})",
        R"({"runs":[{"stats":{"avg_fps":null}}]})",
        R"({"runs":[{"stats":{"avg_fps":1e400}}]})",
        R"({"runs":[{"stats":{"avg_fps":"240"}}]})",
        R"({"runs":[{"boosts":["power",1]}]})",
        R"({"runs":[{"heavy":"Discord"}]})",
        R"({"runs":[{"game":null}]})",
        R"({"runs":[{"trace":[1,"2"]}]})",                          // frame times: numbers only,
        R"({"runs":[{"trace":[-0.5]}]})",                           // 0 to 5000 ms,
        R"({"runs":[{"curve":[5000.5]}]})",
        R"({"runs":[{"curve":{}}]})",
        R"({"runs":[5]})",
        R"({"runs":{}})",
        R"([])",
        R"({"runs":[]} x)",
        "\xEF\xBB\xBF{\"runs\":[]}",
        "{\"runs\":[{\"name\":\"\xFF\"}]}",
        "",
    };
    // and no more of them than the program writes
    std::string long_trace = R"({"runs":[{"trace":[1)";
    // The text already holds one value, so this makes trace_points + 1, one more than allowed.
    for (std::size_t i = 0; i < bench::trace_points; ++i) long_trace += ",1";
    long_trace += "]}]}";
    EXPECT_FALSE(bench::parse_store(long_trace));
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(bench::parse_store(text));
    }
}

TEST(BenchRuns, PushKeepsTheLastThirtyAndListingReverses) {
    std::vector<bench::Run> runs;
    // 31 runs into a list of 30: id 1 is dropped from the front and 31 ends up at the back.
    for (std::uint64_t i = 1; i <= 31; ++i) bench::push(runs, with_id(i));
    ASSERT_EQ(runs.size(), 30u);
    EXPECT_EQ(runs.front().id, 2u);
    EXPECT_EQ(runs.back().id, 31u);
    // newest first is the reverse of the order added, whatever the ids say
    std::vector<bench::Run> odd{with_id(9), with_id(3), with_id(5)};
    EXPECT_EQ(ids(bench::newest_first(odd)), (std::vector<std::uint64_t>{5, 3, 9}));
}

// Points the data folder at a temporary one, so the calls under test work on a bench.json that
// file() and bytes() can inspect.
struct BenchStore : ::testing::Test {
    TempDir dir;
    ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    std::filesystem::path file() const { return dir / "bench.json"; }
    std::string bytes() const { return slurp(file()); }
};

TEST_F(BenchStore, LabelAndDelete) {
    // no file: deleting answers nothing and writes an empty list
    auto gone = bench::remove(42);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->empty());
    EXPECT_EQ(bytes(), "{\n  \"runs\": []\n}");

    // Id 1 is stored twice, at positions 0 and 2, to show which of the two each command touches.
    ASSERT_TRUE(bench::save({with_id(1), with_id(2), with_id(1), with_id(3)}));
    const auto before = bytes();
    EXPECT_EQ(bench::relabel(1, "After"), std::unexpected(std::string("Unknown label.")));
    // Relabelling an unknown id is an error, unlike deleting one, and neither refusal may change
    // the file.
    EXPECT_EQ(bench::relabel(9, "after"), std::unexpected(std::string("That run is gone.")));
    EXPECT_EQ(bytes(), before);

    // of two runs with the same id only the older is relabelled, and the answer is newest first
    auto l = bench::relabel(1, "after");
    ASSERT_TRUE(l);
    // The file order 1, 2, 1, 3 is reversed in the answer, so the older run with id 1 is at index
    // 3 here and at index 0 in the file.
    EXPECT_EQ(ids(*l), (std::vector<std::uint64_t>{3, 1, 2, 1}));
    EXPECT_EQ((*l)[3].label, "after");
    EXPECT_EQ((*l)[1].label, "");
    EXPECT_EQ(bench::load()[0].label, "after");

    // deleting removes both
    auto d = bench::remove(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(ids(*d), (std::vector<std::uint64_t>{3, 2}));
    EXPECT_EQ(ids(bench::load()), (std::vector<std::uint64_t>{2, 3}));
}

TEST_F(BenchStore, DamagedFileIsKeptAsideNotLost) {
    testing_support::write(file(), R"({"runs":[{"id":1,"label":"before","label":"after"}]})");
    EXPECT_TRUE(bench::load().empty());
    // Keeping a run has to work although the old file cannot be read: a new list is begun and the
    // damaged bytes stay under another name.
    ASSERT_TRUE(bench::keep(with_id(5)));
    EXPECT_EQ(ids(bench::load()), (std::vector<std::uint64_t>{5}));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("bench.json.bad-")) {
            ++aside;
            EXPECT_EQ(slurp(e.path()), R"({"runs":[{"id":1,"label":"before","label":"after"}]})");
        }
    // Exactly one copy, although several calls have run since the damage.
    EXPECT_EQ(aside, 1);
}

TEST_F(BenchStore, NothingUnreadableIsWritten) {
    auto r = with_id(1);
    // JSON has no infinity, and the reader refuses a null average, so one such run would make the
    // whole file unreadable. It is turned down before a file is created.
    r.stats.avg_fps = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(bench::keep(r));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(BenchStore, SaveFailureGivesTheSystemsText) {
    // The data folder now names an ordinary file, so nothing can be created inside it.
    ScopedEnv blocked{"KORVELIN_DATA", (dir / "a-file").string()};
    testing_support::write(dir / "a-file", "x");
    auto s = bench::save({with_id(1)});
    ASSERT_FALSE(s);
    // The error number differs between systems, so just the fixed part is looked for.
    EXPECT_NE(s.error().find("(os error "), std::string::npos);
}

// Both threads load, change and save the same file. If those steps could interleave, one thread
// would write back an old list and lose the other's change. One run plus 25 stays below the limit
// of 30, so a missing run cannot be blamed on trimming.
TEST_F(BenchStore, ConcurrentLabelsAndRecordingsAllSurvive) {
    ASSERT_TRUE(bench::save({with_id(1)}));
    std::thread recorder([] {
        for (std::uint64_t i = 0; i < 25; ++i) ASSERT_TRUE(bench::keep(with_id(100 + i)));
    });
    std::thread page([] {
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(bench::relabel(1, i % 2 ? "before" : "after"));
    });
    recorder.join();
    page.join();
    auto runs = bench::load();
    ASSERT_EQ(runs.size(), 26u);
    // The last pass of the labelling loop has i = 49, which is odd, so "before" must be what
    // remains.
    EXPECT_EQ(runs[0].label, "before");
    for (std::uint64_t i = 0; i < 25; ++i) EXPECT_EQ(runs[1 + i].id, 100 + i);
}

}  // namespace
