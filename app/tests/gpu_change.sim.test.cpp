// Changing games' driver profiles end to end on a simulated PC kept in a file, with the real worker
// (the Linux program started with --gpu-admin): every change put back leaves the driver exactly as it
// was, also when the user renamed or deleted a profile meanwhile; the journal is written ahead and
// settled from the driver after a stop half-way; threads and processes lose no journal entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/src/boost/journal.h"
#include "app/src/core/elevated.h"
#include "app/src/games/catalogue.h"
#include "app/src/gpu/change.h"
#include "app/src/gpu/settings.h"
#include "app/src/gpu/worker.h"
#include "app/tests/support_boost.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/hex.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

using gpu::Op;
using gpu::Prof;
using gpu::Rec;
using gpu::State;

namespace {

// The per-game planning's steps: the wanted settings on the game's profiles (or on a new profile of
// the program's own), with what each profile held before; an existing record grows and shrinks.
struct Plan {
    // What the worker is to do in the driver. Each step here has its entry in rec.profiles, in the
    // same order.
    std::vector<Op> ops;
    // What the journal is to hold once those steps are done, with the values needed to undo them.
    Rec rec;
};

// Only reads the driver; nothing changes until the result is given to gpu::change. A game with a
// record goes on from it, a game without one uses the profiles that the driver has for it, and if
// there are none a profile of the program's own is planned.
std::expected<Plan, std::string> plan(const games::Game& g, const std::optional<Rec>& existing,
                                      std::optional<std::uint32_t> vsync, std::optional<std::uint32_t> cap) {
    auto s = gpu::session();
    if (!s) return std::unexpected(std::string(gpu::text_no_driver));
    auto wanted = gpu::game_settings(g.reflex, vsync, cap);
    // game_settings leaves out a value that it does not accept, so the record must ask what is
    // really wanted: with a cap of 19 no cap is set, and none may be recorded.
    auto has = [&](std::uint32_t id) {
        return std::any_of(wanted.begin(), wanted.end(), [&](auto& w) { return w.first == id; });
    };
    Plan p;
    p.rec.vsync = has(gpu::vsync) ? vsync : std::nullopt;
    p.rec.cap = has(gpu::max_fps) ? cap : std::nullopt;
    // A later change keeps the time at which the game was first turned on.
    p.rec.at = existing ? existing->at : boost::now_secs();
    if (existing) {
        // The user may have renamed a profile since, so the steps must be aimed at the names of
        // today and not at the recorded ones.
        for (auto& prof : gpu::follow_renames(*s, g, *existing).profiles) {
            auto orig = prof.orig;
            // Only settings not yet recorded are read from the driver. For the others it now holds
            // the program's own value, and reading that again would lose the player's. A profile
            // that the program made had nothing before, so its originals are unset.
            for (auto& [id, v] : wanted)
                if (std::none_of(orig.begin(), orig.end(), [&](auto& e) { return e.first == id; }))
                    orig.emplace_back(id, prof.created ? State::Unset() : gpu::current_state(*s, prof.name, id));
            gpu::StatePairs restore, kept;
            // An original whose setting is no longer wanted is put back by this step and leaves
            // the record. When a cap is taken off, the player's 144 goes into restore while the
            // other originals stay in kept.
            for (auto& e : orig) (has(e.first) ? kept : restore).push_back(e);
            // The third value asks for a new profile. It is false even for one the program made,
            // as that one exists by now.
            p.ops.push_back(Op{Op::Set{std::string(g.id), prof.name, false, wanted, restore}});
            p.rec.profiles.push_back(Prof{prof.name, prof.created, kept});
        }
        return p;
    }
    auto names = gpu::game_profiles(*s, g);
    if (!names) return std::unexpected(names.error());
    for (auto& n : *names) {
        gpu::StatePairs orig;
        // The value before the change has to be read now, while the driver still holds it.
        for (auto& [id, v] : wanted) orig.emplace_back(id, gpu::current_state(*s, n, id));
        p.ops.push_back(Op{Op::Set{std::string(g.id), n, false, wanted, {}}});
        p.rec.profiles.push_back(Prof{n, false, orig});
    }
    // The driver knows no profile for this game. Each wanted setting is recorded as unset before,
    // and the profile is marked as created, so that undoing deletes it and does not just empty it.
    if (names->empty()) {
        gpu::StatePairs orig;
        for (auto& [id, v] : wanted) orig.emplace_back(id, State::Unset());
        auto own = gpu::own_profile(g.name);
        p.ops.push_back(Op{Op::Set{std::string(g.id), own, true, wanted, {}}});
        p.rec.profiles.push_back(Prof{own, true, orig});
    }
    return p;
}

// Turns the game's profile on (or sets its cap) the way the commands will.
std::expected<void, std::string> turn_on(std::string_view id, std::optional<std::uint32_t> cap = std::nullopt,
                                         std::optional<std::uint32_t> vsync = gpu::vsync_on) {
    // Held from the reading of the journal until gpu::change has written it. Otherwise another
    // thread or process could save in between, and its entry would be overwritten by the older
    // copy read here.
    gpu::Lock lock;
    auto* g = games::find(id);
    auto journal = gpu::load();
    std::optional<Rec> existing;
    if (auto it = journal.games.find(std::string(id)); it != journal.games.end()) {
        existing = it->second;
        // A game that is already on keeps its recorded VSync value, and the argument counts only
        // the first time. The cap is always taken from the argument, so a call without one removes
        // it.
        vsync = existing->vsync;
    }
    auto p = plan(*g, existing, vsync, cap);
    if (!p) return std::unexpected(p.error());
    return gpu::change(id, p->rec, p->ops);
}

// A child of the two-process test: KORVELIN_TEST_GPU_CHANGE=<ids>;<ids> (each list separated by
// commas) turns on each game of one list, the first list for the first child, then exits. It runs as a
// test environment, once the program has started (the catalogue is made before it).
struct ChangeChild : ::testing::Environment {
    void SetUp() override {
        auto spec = os::env("KORVELIN_TEST_GPU_CHANGE");
        // In an ordinary run the variable is not set, and the tests go on as usual.
        if (!spec) return;
        // The child has no test fixture, so it joins the parent's simulated PC through the file in
        // the shared configuration folder, and names the worker's program itself.
        sim::attach(config::dir() / "sim-machine.json");
        core::elevated::set_exe(boost_testing::program());
        std::string list = spec->substr(0, spec->find(';'));
        // Mode "wx" fails if the file exists, so just one of the two children can create it. That
        // one keeps the first list, and the other takes the part after the semicolon.
        if (auto* f = std::fopen((config::dir() / "first-list-taken").c_str(), "wx"))
            std::fclose(f);
        else
            list = spec->substr(spec->find(';') + 1);
        // The last id has no comma after it, so its end is the length of the list, and the next
        // start lies one beyond, which ends the loop. "cs2,dota2" is read at 0 and at 4, and the
        // third start would be 10.
        for (std::size_t at = 0; at <= list.size();) {
            auto end = list.find(',', at);
            if (end == std::string::npos) end = list.size();
            // Leaves at once with a code other than 0, so that the parent can tell a failed change
            // from a finished child.
            if (!turn_on(list.substr(at, end - at))) std::_Exit(3);
            at = end + 1;
        }
        // Ends the process before any test runs; otherwise each child would run the whole suite,
        // this test included.
        std::_Exit(0);
    }
};
// The variable exists only to have the registration run at program start. GoogleTest owns the
// object and deletes it.
[[maybe_unused]] auto* const change_child = ::testing::AddGlobalTestEnvironment(new ChangeChild);

struct GpuChange : boost_testing::SimPc {
    void SetUp() override {
        SimPc::SetUp();
        // Comes after the new simulated PC is in place, so that what an earlier test knew of its
        // driver is not used for this one.
        gpu::forget_nvapi();
        core::elevated::set_exe(boost_testing::program());
        (void)gpu::take_note();
    }
    void TearDown() override {
        core::elevated::set_exe(std::nullopt);
        // One test shortens this limit to a millisecond; left like that, it would stop the workers
        // of the tests that follow.
        core::elevated::set_timeout(std::chrono::seconds(120));
        gpu::forget_nvapi();
        SimPc::TearDown();
    }
    // the driver's settings store as text, failures to imitate left out
    static std::string text(sim::NvDrs d) {
        // The store is passed by value, so the caller's failures stay in place. Comparing text
        // also compares the order of profiles and settings, so a value put back in another place
        // counts as a difference.
        d.fail.clear();
        d.missing.clear();
        nlohmann::ordered_json j = d;
        return j.dump(1);
    }
    static std::string driver() { return text(machine().nvdrs); }
    static sim::NvDrs nvdrs() { return machine().nvdrs; }
    // Counts since the simulated PC was made, so a test has to compare the numbers before and
    // after its step.
    static std::size_t workers_started() {
        std::size_t n = 0;
        for (auto& l : machine().shell.launched) n += !l.args.empty() && l.args[0] == "--gpu-admin";
        return n;
    }
    // The result points into the given store and holds only as long as that store lives and its
    // list of profiles does not change.
    static sim::DrsProfile* profile(sim::NvDrs& d, std::string_view name) {
        for (auto& p : d.profiles)
            if (p.name == name) return &p;
        return nullptr;
    }
    // Gives only the value set by the user. A missing profile, a missing setting and one that has
    // just NVIDIA's value all give nothing.
    static std::optional<std::uint32_t> user(std::string_view name, std::uint32_t id) {
        auto d = nvdrs();
        if (auto* p = profile(d, name))
            for (auto& s : p->settings)
                if (s.id == id) return s.user;
        return std::nullopt;
    }
};

TEST_F(GpuChange, EverySettingPutBackExactly) {
    // the player's own values in two profiles, over NVIDIA's and where NVIDIA has none
    edit([](sim::Machine& m) {
        auto& dota = m.nvdrs.profiles[2];
        // The user's 2 lies over NVIDIA's 3, so undoing must bring back the 2 and not merely
        // remove the program's value. The VSync entry below has no value of NVIDIA's under it.
        dota.settings.push_back({gpu::prerendered, 2u, 3u, 0});
        dota.settings.push_back({gpu::vsync, gpu::vsync_off, std::nullopt, 0});
        m.nvdrs.base.push_back({gpu::low_latency, 1});  // inherited by every game's profile
    });
    struct Case {
        const char* id;
        const char* why;
    };
    const Case cases[] = {
        {"valorant", "a Reflex game without a driver profile: the program makes one and deletes it again"},
        {"halo", "another game without a driver profile"},
        {"cs2", "NVIDIA's profile: values inherited from the base profile, one of NVIDIA's own"},
        {"apex", "NVIDIA's profile holding both of the game's executables"},
        {"dota2", "NVIDIA's profile with the player's values over NVIDIA's and where NVIDIA has none"},
        {"lol", "the player's own profile with the player's own cap"},
    };
    // Taken once for all games: each case has to leave the driver as it found it, or the next one
    // fails as well.
    auto start = driver();
    for (auto& c : cases) {
        // The cap of 141 adds the frame limit to the settings, the one the player has also set for
        // "lol".
        ASSERT_TRUE(turn_on(c.id, 141)) << c.why;
        auto j = gpu::load();
        ASSERT_TRUE(j.games.count(c.id)) << c.why;
        EXPECT_TRUE(j.pending.empty()) << c.why;
        // Makes sure that something was really changed; without this, a change that did nothing
        // would pass the comparison below.
        EXPECT_NE(driver(), start) << c.why;
        auto back = gpu::restore_game(c.id);
        ASSERT_TRUE(back) << c.why << ": " << back.error();
        EXPECT_EQ(driver(), start) << c.why;
        EXPECT_TRUE(gpu::load().games.empty()) << c.why;
    }
    // the player's values are still theirs
    EXPECT_EQ(user("Dota 2", gpu::prerendered), 2u);
    EXPECT_EQ(user("My League", gpu::max_fps), 144u);
}

TEST_F(GpuChange, WhatTheProfilesHoldWhileOn) {
    ASSERT_TRUE(turn_on("dota2", std::nullopt, gpu::vsync_on));
    EXPECT_EQ(user("Dota 2", gpu::power_mode), 1u);
    EXPECT_EQ(user("Dota 2", gpu::ultra_low_latency), 1u);
    EXPECT_EQ(user("Dota 2", gpu::low_latency), 2u);
    EXPECT_EQ(user("Dota 2", gpu::vsync), gpu::vsync_on);
    auto rec = gpu::load().games.at("dota2");
    EXPECT_EQ(rec.vsync, gpu::vsync_on);
    EXPECT_EQ(rec.cap, std::nullopt);
    ASSERT_EQ(rec.profiles.size(), 1u);
    EXPECT_FALSE(rec.profiles[0].created);
    // The four fixed settings and VSync. No cap was given, so no original is kept for the frame
    // limit.
    EXPECT_EQ(rec.profiles[0].orig.size(), 5u);
    auto st = gpu::state(gpu::load(), "dota2");
    EXPECT_TRUE(st.on);
    EXPECT_FALSE(st.pending);
    EXPECT_FALSE(gpu::state(gpu::load(), "cs2").on);
}

TEST_F(GpuChange, ACapComesAndGoesAndTheFirstOriginalsStay) {
    auto start = driver();
    ASSERT_TRUE(turn_on("lol"));
    // Kept whole, to be compared once the cap has come and gone.
    auto on = gpu::load().games.at("lol");
    ASSERT_TRUE(turn_on("lol", 141));
    auto capped = gpu::load().games.at("lol");
    EXPECT_EQ(capped.cap, 141u);
    EXPECT_EQ(capped.at, on.at);
    // The frame limit is recorded last, with the 144 that the player had set. The 141 just written
    // must never appear as an original.
    EXPECT_EQ(capped.profiles[0].orig.back(), (std::pair<std::uint32_t, State>{gpu::max_fps, State::User(144)}));
    EXPECT_EQ(user("My League", gpu::max_fps), 141u);
    ASSERT_TRUE(turn_on("lol", 90));
    EXPECT_EQ(gpu::load().games.at("lol").profiles[0].orig, capped.profiles[0].orig);  // never overwritten
    ASSERT_TRUE(turn_on("lol", std::nullopt));  // the cap off: only it goes back
    EXPECT_EQ(user("My League", gpu::max_fps), 144u);
    // The whole record is as it was before the cap, so the frame limit's original has left it as
    // well.
    EXPECT_EQ(gpu::load().games.at("lol"), on);
    ASSERT_TRUE(gpu::restore_game("lol"));
    EXPECT_EQ(driver(), start);
}

TEST_F(GpuChange, AProfileTheUserRenamedIsFollowed) {
    // Kept as a store and not as text, because the expected end is this state with the user's own
    // rename made in it.
    auto start = nvdrs();
    ASSERT_TRUE(turn_on("cs2", 141));
    edit([](sim::Machine& m) { profile(m.nvdrs, "Counter-strike 2")->name = "CS2 mine"; });
    ASSERT_TRUE(gpu::restore_game("cs2"));
    profile(start, "Counter-strike 2")->name = "CS2 mine";
    EXPECT_EQ(driver(), text(start));
}

TEST_F(GpuChange, TheProgramsOwnProfileRenamedIsLeftToTheUserWithoutTheProgramsSettings) {
    auto start = nvdrs();
    ASSERT_TRUE(turn_on("valorant", 200));
    edit([](sim::Machine& m) { profile(m.nvdrs, "Korvelin - Valorant")->name = "Val"; });
    ASSERT_TRUE(gpu::restore_game("valorant"));
    // The program made this profile, but under a new name it counts as the user's and is not
    // deleted. It stays with its executable and an empty list of settings.
    start.profiles.push_back({"Val", false, {"VALORANT-Win64-Shipping.exe"}, {}});
    EXPECT_EQ(driver(), text(start));
}

TEST_F(GpuChange, AProfileTheUserDeletedBlocksNothing) {
    auto start = nvdrs();
    ASSERT_TRUE(turn_on("lol", 100));
    ASSERT_TRUE(turn_on("cs2"));
    ASSERT_TRUE(turn_on("halo"));
    edit([](sim::Machine& m) {
        // Removes one profile of the player's and one that the program made; the third game's is
        // still there and must be put back.
        std::erase_if(m.nvdrs.profiles, [](const sim::DrsProfile& p) { return p.name == "My League" || p.name == "Korvelin - Halo Infinite"; });
    });
    auto undone = gpu::restore_all();
    // The message is evaluated only when the check fails, so the empty error is not read
    // otherwise.
    EXPECT_FALSE(undone.error) << *undone.error;
    EXPECT_EQ(undone.games, 3u);
    // What the user deleted is not made again. Halo's profile needs no removal here, as it did not
    // exist at the start.
    std::erase_if(start.profiles, [](const sim::DrsProfile& p) { return p.name == "My League"; });
    EXPECT_EQ(driver(), text(start));
    EXPECT_TRUE(gpu::load().games.empty());
}

TEST_F(GpuChange, UndoEverythingInOneWorkerRun) {
    auto start = driver();
    ASSERT_TRUE(turn_on("valorant", 60));
    ASSERT_TRUE(turn_on("dota2"));
    auto j = gpu::load();
    // Written straight into the journal, since turn_on can only take games that the catalogue has.
    j.games["oldgame"] = Rec{{Prof{"Old Game", true, {{gpu::power_mode, State::Unset()}}}}, std::nullopt, std::nullopt, 1};
    ASSERT_TRUE(gpu::save(j));
    auto before = workers_started();
    auto undone = gpu::restore_all();
    EXPECT_FALSE(undone.error);
    EXPECT_EQ(undone.games, 3u);  // the game no longer in the catalogue is dropped and counted
    // All games go to the worker in one list, so the user is asked for permission once and not
    // once for each game.
    EXPECT_EQ(workers_started(), before + 1);
    EXPECT_EQ(driver(), start);
    EXPECT_TRUE(gpu::load().games.empty());
    EXPECT_EQ(gpu::restore_all().games, 0u);
}

TEST_F(GpuChange, UndoEverythingTooLongForOneCommandLineTakesSeveralRuns) {
    // every executable of four games in a profile of the player's own with a long name
    edit([](sim::Machine& m) {
        // The simulated profiles are cleared so that the new ones are the only ones found. Each
        // executable gets its own profile, whose name is 1800 characters longer than the file's,
        // and these names make the list of steps too long.
        m.nvdrs.profiles.clear();
        for (auto id : {"cod", "r6", "apex", "deadlock"})
            for (auto exe : games::find(id)->exes)
                m.nvdrs.profiles.push_back({std::string(exe) + std::string(1800, '.'), false, {std::string(exe)}, {}});
    });
    auto start = driver();
    for (auto id : {"cod", "r6", "apex", "deadlock"}) ASSERT_TRUE(turn_on(id, 141)) << id;
    // Checks the test's own premise: if the steps fitted, undoing would take one run and nothing
    // here would be shown.
    EXPECT_FALSE(gpu::fits_command_line(gpu::all_restore_ops(gpu::load())));
    auto before = workers_started();
    auto undone = gpu::restore_all();
    EXPECT_FALSE(undone.error) << *undone.error;
    EXPECT_EQ(undone.games, 4u);
    // The number of runs depends on how the steps are divided, so only the minimum is fixed.
    EXPECT_GE(workers_started(), before + 2);
    EXPECT_EQ(driver(), start);
}

TEST_F(GpuChange, ADeclinedPromptOrARefusalChangesNothing) {
    auto start = driver();
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    auto r = turn_on("cs2");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Nothing was changed, because Windows did not get permission.");
    // An empty store has no pending entry either: the one written ahead was taken back when no
    // worker ran.
    EXPECT_EQ(gpu::load(), gpu::Store{});
    EXPECT_EQ(driver(), start);
    edit([](sim::Machine& m) { m.shell.decline_elevation = false; });

    // a list the worker refuses (a Reflex game's low latency given to another game)
    std::vector<Op> bad = {Op{Op::Set{"dota2", "Dota 2", false, {{gpu::low_latency, 0}}, {}}}};
    auto refused = gpu::change("dota2", Rec{{Prof{"Dota 2", false, {{gpu::low_latency, State::Unset()}}}}, {}, {}, 1}, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Korvelin's safety check stopped that change. Nothing was changed.");
    EXPECT_EQ(gpu::load(), gpu::Store{});

    // undo everything that cannot run keeps every record
    ASSERT_TRUE(turn_on("cs2"));
    auto on = gpu::load();
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    auto undone = gpu::restore_all();
    EXPECT_EQ(undone.error, "Nothing was changed, because Windows did not get permission.");
    EXPECT_EQ(undone.games, 0u);
    // The records hold the only copy of the player's values, so they must outlast a failed undo to
    // allow another try.
    EXPECT_EQ(gpu::load(), on);
}

TEST_F(GpuChange, AWorkerEndedAtTheTimeLimitIsSettledFromTheDriver) {
    auto start = driver();
    // Too short for the worker to save anything, so it is stopped in the middle of its run.
    core::elevated::set_timeout(std::chrono::milliseconds(1));
    auto r = turn_on("cs2");
    ASSERT_FALSE(r);
    // The message is a fixed text and names the usual limit, not the one set above.
    EXPECT_EQ(r.error(), "Korvelin's helper did not finish within two minutes and was stopped. Nothing was changed.");
    EXPECT_EQ(gpu::load(), gpu::Store{});
    EXPECT_EQ(driver(), start);
}

TEST_F(GpuChange, AChangeLeftHalfWayIsSettledByReadingTheDriver) {
    ASSERT_TRUE(turn_on("dota2"));
    ASSERT_TRUE(turn_on("cs2"));
    auto on = gpu::load();
    auto dota_ops = gpu::restore_ops("dota2", on.games.at("dota2").profiles);
    auto cs2_ops = gpu::restore_ops("cs2", on.games.at("cs2").profiles);

    // as a program stopped after writing ahead: dota2's worker never ran, cs2's had saved its change
    gpu::Store left = on;
    // The entry holds the record before, the record after, the steps and the time. No record after
    // means that the game leaves the journal once the steps are seen to be done. A time of 1000 is
    // long past, so no worker can still be running.
    left.pending["dota2"] = gpu::Pending{on.games.at("dota2"), std::nullopt, dota_ops, 1000};
    left.pending["cs2"] = gpu::Pending{on.games.at("cs2"), std::nullopt, cs2_ops, 1000};
    ASSERT_TRUE(gpu::save(left));
    // Runs the worker's own code in this process with the request it would get. The driver now has
    // cs2's old values back, while the journal still calls the change pending.
    ASSERT_EQ(gpu::admin(os::hex(gpu::request_json(cs2_ops))), gpu::exit_done);
    gpu::settle();
    auto settled = gpu::load();
    EXPECT_TRUE(settled.pending.empty());
    EXPECT_TRUE(settled.games.count("dota2"));   // not changed: the record before
    EXPECT_FALSE(settled.games.count("cs2"));    // changed: the record after
    EXPECT_EQ(settled.games.at("dota2"), on.games.at("dota2"));

    // one written moments ago may still have its worker running: it is left, and its game waits
    auto young = settled;
    // The same entry as before, differing only in its time, so it is the age alone that makes
    // settle leave it.
    young.pending["dota2"] = gpu::Pending{settled.games.at("dota2"), std::nullopt, dota_ops, boost::now_secs()};
    ASSERT_TRUE(gpu::save(young));
    gpu::settle();
    EXPECT_EQ(gpu::load(), young);
    EXPECT_TRUE(gpu::state(gpu::load(), "dota2").pending);
    // A second change now could cross with a worker that is still running, so it is refused and
    // the journal stays as it is.
    auto busy = gpu::restore_game("dota2");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "Korvelin is still finishing an earlier change of Dota 2's profile. Try again in a few minutes.");
}

TEST_F(GpuChange, WhatCannotBeToldKeepsTheUnion) {
    ASSERT_TRUE(turn_on("dota2"));
    auto on = gpu::load().games.at("dota2");
    // Only planned: the steps are kept so that the stop can be played out by hand below.
    auto p = plan(*games::find("dota2"), on, on.vsync, 120);
    ASSERT_TRUE(p);
    // the cap reached the driver but VSync was changed by hand since: neither all nor nothing is seen
    gpu::Store left = gpu::load();
    left.pending["dota2"] = gpu::Pending{on, p->rec, p->ops, 1000};
    // While a change is pending the record joins both sides. Whichever of them turns out true, the
    // originals of each changed setting are there, the frame limit's included.
    left.games["dota2"] = gpu::merged(on, p->rec);
    ASSERT_TRUE(gpu::save(left));
    ASSERT_EQ(gpu::admin(os::hex(gpu::request_json(p->ops))), gpu::exit_done);
    edit([](sim::Machine& m) {
        // All steps had reached the driver; with VSync altered afterwards it matches neither the
        // values before nor the values after.
        for (auto& s : profile(m.nvdrs, "Dota 2")->settings)
            if (s.id == gpu::vsync) s.user = gpu::vsync_off;
    });
    gpu::settle();
    auto settled = gpu::load();
    EXPECT_TRUE(settled.pending.empty());
    // Keeping an original too many costs little, while dropping one would lose the player's value,
    // so the joined record stays.
    EXPECT_EQ(settled.games.at("dota2"), gpu::merged(on, p->rec));
}

TEST_F(GpuChange, WithoutADriverNothingCrashesAndNothingIsLost) {
    ASSERT_TRUE(turn_on("cs2"));
    auto on = gpu::load();
    edit([](sim::Machine& m) { m.nvidia.installed = false; });
    // The connection made while the driver was there must be forgotten, or its removal would not
    // be noticed.
    gpu::forget_nvapi();
    auto r = gpu::restore_game("cs2");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "NVIDIA's driver would not take the change. Nothing was changed.");
    auto undone = gpu::restore_all();
    EXPECT_EQ(undone.error, "NVIDIA's driver would not take the change. Nothing was changed.");
    // The record is unchanged, so the game can still be put back once the driver answers again.
    EXPECT_EQ(gpu::load(), on);
    // Planning stops at the first step, before any profile is read, and gives its own message
    // instead of the worker's.
    EXPECT_EQ(plan(*games::find("dota2"), std::nullopt, std::nullopt, std::nullopt).error(),
              "NVIDIA's driver did not answer. Is the NVIDIA driver installed?");
}

TEST_F(GpuChange, ThreadsLoseNoJournalEntry) {
    auto start = driver();
    // One slot for each thread, so they share no result, and the checks are made after all have
    // ended.
    std::expected<void, std::string> results[4];
    const char* ids[4] = {"cs2", "dota2", "valorant", "lol"};
    std::thread runs[4];
    // The index is captured by value, because the loop goes on changing it while the threads run.
    // Each game gets its own cap, from 100 to 103, so an entry that was lost or mixed up shows.
    for (int i = 0; i < 4; ++i) runs[i] = std::thread([&, i] { results[i] = turn_on(ids[i], 100 + i); });
    for (auto& t : runs) t.join();
    for (auto& r : results) EXPECT_TRUE(r) << r.error();
    auto j = gpu::load();
    EXPECT_EQ(j.games.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(j.games[ids[i]].cap, std::uint32_t(100 + i));
    EXPECT_EQ(gpu::restore_all().games, 4u);
    EXPECT_EQ(driver(), start);
}

TEST_F(GpuChange, ProcessesLoseNoJournalEntry) {
    auto start = driver();
    // Set only now, after this process has passed its own start-up check, so it acts on the copies
    // started below and not on the parent.
    testing_support::ScopedEnv child("KORVELIN_TEST_GPU_CHANGE", "cs2,dota2;valorant,lol");
    testing_support::run_two_copies();
    // The parent reads what both children left in the file. Four games and nothing pending show
    // that neither overwrote the other's entries.
    auto j = gpu::load();
    EXPECT_EQ(j.games.size(), 4u);
    EXPECT_TRUE(j.pending.empty());
    EXPECT_EQ(gpu::restore_all().games, 4u);
    // The originals saved by two processes are complete enough to bring the driver back exactly in
    // a third.
    EXPECT_EQ(driver(), start);
}

}  // namespace
