// The per-game profile journal gpu.json: its file form, its reading rules, a damaged file kept aside,
// the union of a change in progress, the restore operations, and the lock across threads and processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "app/src/gpu/change.h"
#include "app/src/gpu/journal.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

using gpu::Op;
using gpu::Prof;
using gpu::Rec;
using gpu::State;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// A child started by the two-process test: KORVELIN_TEST_GPU_JOURNAL_ADD=<count> adds <count> games
// "<pid>-<n>" to the journal in the data folder, one locked load-change-save each, then exits.
[[maybe_unused]] const bool journal_child = [] {
    // Runs while static objects are initialised, before any test starts. In an ordinary run the
    // variable is absent and nothing else happens here.
    auto spec = os::env("KORVELIN_TEST_GPU_JOURNAL_ADD");
    if (!spec) return false;
    // The process id keeps the two children's keys apart, so a missing key can only be a lost
    // write.
    auto tag = std::to_string(os::process_id());
    int n = std::stoi(*spec);
    for (int i = 0; i < n; ++i) {
        // Held from the load to the end of the save. If it covered only the save, two processes
        // could load the same journal and the later save would drop the other's game. It is
        // released after each round, which lets the children interleave.
        gpu::Lock lock;
        auto s = gpu::load();
        s.games[tag + "-" + std::to_string(i)].at = std::uint64_t(i);
        if (!gpu::save(s)) std::exit(3);
    }
    // Leaves before the test runner starts, so a child adds its games and runs no tests.
    std::exit(0);
}();

// Points the data folder at a temporary one, so that load and save work on file(). The order of
// the members matters: data is initialised from dir, and on destruction the variable is put back
// before the folder is removed.
struct GpuJournal : ::testing::Test {
    TempDir dir;
    ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    std::filesystem::path file() const { return dir / "gpu.json"; }
    // The note about a damaged file outlives a test, so one left by an earlier test is taken and
    // dropped here.
    void SetUp() override { (void)gpu::take_note(); }
};

TEST_F(GpuJournal, GoldenFileRoundTripsByteForByte) {
    auto golden = testing_support::fixture("app/tests/data/gpu.json");
    auto s = gpu::parse_journal(golden);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->games.size(), 3u);
    auto& apex = s->games["apex"];
    EXPECT_EQ(apex.cap, 141u);
    EXPECT_EQ(apex.vsync, 0x47814940u);
    EXPECT_EQ(apex.profiles[0].orig[1], (std::pair<std::uint32_t, State>{0x007BA09E, State::Predef(3)}));
    EXPECT_EQ(apex.profiles[0].orig[4], (std::pair<std::uint32_t, State>{0x00A879CF, State::User(0x47814940)}));
    EXPECT_TRUE(s->games["dota2"].profiles[0].created);
    // Writing the parsed journal must give the same bytes, which pins spacing, key order and
    // number form as well as the values.
    EXPECT_EQ(gpu::journal_text(*s), golden);
    ASSERT_TRUE(gpu::save(*s));
    EXPECT_EQ(*os::read_file(file()), golden);
    EXPECT_EQ(gpu::load(), *s);
}

TEST_F(GpuJournal, ReadsWhatTheFileSays) {
    struct Case {
        const char* text;
        gpu::Store want;
    };
    // An empty object is a valid record, with every field at its default.
    Rec cs2_empty;
    Rec capped;
    capped.cap = 60;
    capped.at = 5;
    Rec vsync_user;
    vsync_user.profiles = {Prof{"Counter-strike 2", false, {{0x00A879CF, State::User(0x47814940)}}}};
    // In the last case 11041231 is 0x00A879CF and 1199655232 is 0x47814940, both written in
    // decimal. The missing "created" reads as false.
    const Case cases[] = {
        {"{}", {}},
        {"{\"games\": {\"cs2\": {}}}", {{{"cs2", cs2_empty}}, {}}},
        // unknown keys at every level are skipped; CRLF and tabs are white space
        {"{\"v\": 2,\r\n\t\"games\": {\"cs2\": {\"cap\": 60, \"at\": 5, \"note\": \"from a later version\"}}}\r\n",
         {{{"cs2", capped}}, {}}},
        {"{\"games\": {\"cs2\": {\"profiles\": [{\"name\": \"Counter-strike 2\", \"orig\": [[11041231, {\"User\": 1199655232}]]}]}}}",
         {{{"cs2", vsync_user}}, {}}},
    };
    for (auto& c : cases) {
        auto s = gpu::parse_journal(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(*s, c.want) << c.text;
    }
}

TEST_F(GpuJournal, RefusesEverythingTheFormDoesNotAllow) {
    // Reading is strict about form and type. 4294967296 is one more than 32 bits can hold, "unset"
    // has the wrong case, and the bytes C3 28 are not valid UTF-8. A repeated key is refused both
    // for a field and for a game, since keeping either value would silently lose the other.
    const char* bad[] = {
        "{\"games\": {}} // a comment",
        "{\"games\": {},}",
        "{\"games\": {}} x",
        "\xEF\xBB\xBF{\"games\": {}}",
        "[]",
        "{\"games\": []}",
        "{\"games\": {\"cs2\": {\"at\": -1}}}",
        "{\"games\": {\"cs2\": {\"cap\": 60.5}}}",
        "{\"games\": {\"cs2\": {\"vsync\": \"on\"}}}",
        "{\"games\": {\"cs2\": {\"cap\": 60, \"cap\": 70}}}",
        "{\"games\": {\"cs2\": {}, \"cs2\": {}}}",
        "{\"games\": {\"cs2\": {\"profiles\": [{\"orig\": [[4294967296, \"Unset\"]]}]}}}",
        "{\"games\": {\"cs2\": {\"profiles\": [{\"orig\": [[1, \"unset\"]]}]}}}",
        "{\"games\": {\"cs2\": {\"profiles\": [{\"orig\": [[1, {\"User\": 1, \"Predef\": 1}]]}]}}}",
        "{\"games\": {\"cs2\": {\"profiles\": [{\"created\": 1}]}}}",
        "{\"games\": {}, \"pending\": {\"cs2\": {\"ops\": [{\"Set\": {}}]}}}",
        "{\"games\": {\"cs2\": {\"profiles\": [{\"name\": \"\xC3\x28\"}]}}}",
    };
    for (auto* text : bad) EXPECT_FALSE(gpu::parse_journal(text)) << text;
}

TEST_F(GpuJournal, ADamagedFileIsKeptAsideAndReportedOnce) {
    // Cut off in the middle of a record, as an interrupted write would leave it.
    const std::string damaged = "{\"games\": {\"cs2\": {\"profiles\": [{\"name\": \"Counter-strike 2\", \"created\": false,";
    testing_support::write(file(), damaged);
    // The caller gets an empty journal, not an error. The damaged file is moved out of the way in
    // the same call, as the next check shows.
    EXPECT_EQ(gpu::load(), gpu::Store{});
    EXPECT_FALSE(std::filesystem::exists(file()));
    std::filesystem::path aside;
    // The end of the kept file's name is not fixed, so it is found by its beginning.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("gpu.json.bad-")) aside = e.path();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(*os::read_file(aside), damaged);
    auto note = gpu::take_note();
    ASSERT_TRUE(note);
    EXPECT_NE(note->find(aside.filename().string()), std::string::npos) << *note;
    // Taking the note clears it, so the user is told once.
    EXPECT_FALSE(gpu::take_note());

    gpu::Store s;
    s.games["cs2"].at = 1;
    ASSERT_TRUE(gpu::save(s));
    EXPECT_EQ(gpu::load(), s);
    EXPECT_EQ(*os::read_file(aside), damaged);  // the next save did not touch the kept copy
    EXPECT_FALSE(gpu::take_note());
}

TEST_F(GpuJournal, ADamagedFileFoundAtSaveIsKeptToo) {
    // This is well-formed JSON with the wrong type for "games". No load comes first, so save
    // itself has to look at the old file before replacing it.
    testing_support::write(file(), "{\"games\": 7}");
    ASSERT_TRUE(gpu::save(gpu::Store{}));
    int kept = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        kept += e.path().filename().string().starts_with("gpu.json.bad-");
    EXPECT_EQ(kept, 1);
}

TEST_F(GpuJournal, SavedSortedWithNumbersInDecimalAndPendingOnlyWhileThereIsOne) {
    gpu::Store s;
    // Added in reverse order, so that the sorted output below cannot come from the order of
    // insertion.
    s.games["valorant"].vsync = 0x08416747;
    s.games["apex"].vsync = 0x47814940;
    auto text = gpu::journal_text(s);
    EXPECT_LT(text.find("\"apex\""), text.find("\"valorant\""));
    EXPECT_NE(text.find("\"vsync\": 1199655232"), std::string::npos);
    EXPECT_NE(text.find("\"vsync\": 138504007"), std::string::npos);
    EXPECT_EQ(text.find("pending"), std::string::npos);
    EXPECT_NE(text.back(), '\n');

    // The first record is nullopt here, and that absence must survive writing and reading too.
    s.pending["apex"] = gpu::Pending{std::nullopt, s.games["apex"], {Op{Op::Delete{"apex", "Korvelin - Apex Legends"}}}, 9};
    auto again = gpu::parse_journal(gpu::journal_text(s));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, s);
}

TEST_F(GpuJournal, SaveFailsWithTheSystemsText) {
    testing_support::write(dir / "file", "x");
    // The folder would have to lie below a regular file, so it cannot be created.
    ScopedEnv inside("KORVELIN_DATA", (dir / "file" / "data").string());
    auto saved = gpu::save(gpu::Store{});
    ASSERT_FALSE(saved);
    // Only the fixed part is compared, because the system's own words differ between systems.
    EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
}

TEST_F(GpuJournal, RestoreOperations) {
    std::vector<Prof> profiles = {
        Prof{"Korvelin - Dota 2", true, {{0x1057EB71, State::Unset()}}},
        Prof{"Dota 2", false, {{0x10835002, State::User(90)}, {0x007BA09E, State::Predef(1)}}},
        Prof{"Empty", false, {}},
    };
    // A profile the program created is deleted whole, so its originals are not needed. One that
    // existed before gets its originals set back. The third has nothing recorded and gives no
    // operation, so three profiles make two.
    auto ops = gpu::restore_ops("dota2", profiles);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0], (Op{Op::Delete{"dota2", "Korvelin - Dota 2"}}));
    EXPECT_EQ(ops[1], (Op{Op::Set{"dota2", "Dota 2", false, {}, profiles[1].orig}}));

    gpu::Store s;
    s.games["valorant"].profiles = {Prof{"Korvelin - Valorant", true, {{0x1057EB71, State::Unset()}}}};
    s.games["oldgame"].profiles = {Prof{"Old Game", true, {{0x1057EB71, State::Unset()}}}};
    s.games["apex"].profiles = {Prof{"Apex Legends", false, {{0x1057EB71, State::User(0)}}}};
    s.games["halo"] = Rec{};
    auto all = gpu::all_restore_ops(s);
    // Operations come in the order of the game ids, which is why apex is first although valorant
    // was added first.
    ASSERT_EQ(all.size(), 2u);  // the game that is not in the catalogue and the one without profiles give none
    EXPECT_EQ(all[0].game(), "apex");
    EXPECT_EQ(all[1].game(), "valorant");
    EXPECT_TRUE(gpu::all_restore_ops(gpu::Store{}).empty());
}

TEST_F(GpuJournal, TheUnionOfAChangeInProgress) {
    Rec before;
    before.at = 100;
    before.cap = 141;
    before.profiles = {Prof{"Dota 2", false, {{0x1057EB71, State::User(0)}, {0x10835002, State::Unset()}}}};
    Rec after = before;  // the cap taken off, and a profile the change adds
    after.cap.reset();
    // Drops the pair for 0x10835002, the frame rate setting that belongs to the cap.
    after.profiles[0].orig.pop_back();
    after.profiles.push_back(Prof{"Dota 2 Test", false, {{0x1057EB71, State::Predef(1)}}});

    // The plain fields come from the record after the change, so the cap is gone. The profiles are
    // joined from both sides, so whether the change was carried out or not, each original needed
    // to undo it is still there.
    auto u = gpu::merged(before, after);
    EXPECT_EQ(u.at, 100u);
    EXPECT_EQ(u.cap, std::nullopt);
    ASSERT_EQ(u.profiles.size(), 2u);
    EXPECT_EQ(u.profiles[0], before.profiles[0]);  // the cap's original is still there to put back
    EXPECT_EQ(u.profiles[1], after.profiles[1]);
    EXPECT_EQ(gpu::merged(before, std::nullopt), before);
    EXPECT_EQ(gpu::merged(std::nullopt, after), after);

    // a setting the change adds keeps the original read for it; one both hold keeps the earlier original
    Rec later = before;
    later.profiles[0].orig = {{0x1057EB71, State::User(7)}, {0x00A879CF, State::User(1)}};
    auto v = gpu::merged(before, later);
    // Both records hold 0x1057EB71, with 0 before and 7 later, and 0 wins. 0x10835002 is only in
    // the first and stays; 0x00A879CF is only in the second and is put at the end.
    EXPECT_EQ(v.profiles[0].orig, (gpu::StatePairs{{0x1057EB71, State::User(0)},
                                                   {0x10835002, State::Unset()},
                                                   {0x00A879CF, State::User(1)}}));
}

TEST_F(GpuJournal, ThreadsLoseNoEntry) {
    auto work = [](std::string tag) {
        for (int i = 0; i < 25; ++i) {
            // The lock covers load, change and save together; the three threads would otherwise
            // overwrite each other's games.
            gpu::Lock lock;
            auto s = gpu::load();
            s.games[tag + std::to_string(i)].at = 1;
            ASSERT_TRUE(gpu::save(s));
        }
    };
    std::thread a(work, "a"), b(work, "b"), c(work, "c");
    a.join();
    b.join();
    c.join();
    // Three threads add 25 games each under different names, so fewer than 75 means that a save
    // was lost.
    EXPECT_EQ(gpu::load().games.size(), 75u);
}

TEST_F(GpuJournal, ProcessesLoseNoEntry) {
    // Set before the copies are started so that they inherit it, along with the data folder. This
    // process looked at the variable at its own start and is not affected.
    ScopedEnv child("KORVELIN_TEST_GPU_JOURNAL_ADD", "40");
    testing_support::run_two_copies();
    std::map<std::string, int> per_process;
    // The part before the dash is the child's process id, so this counts the games that each child
    // got into the file.
    for (auto& [id, _] : gpu::load().games) ++per_process[id.substr(0, id.find('-'))];
    EXPECT_EQ(per_process.size(), 2u);
    // Counted per child, so a loss shows which process suffered it.
    for (auto& [pid, n] : per_process) EXPECT_EQ(n, 40) << pid;
}

}  // namespace
