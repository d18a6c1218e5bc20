// Apply, re-level and revert of every boost on the simulated PC, with the elevated worker as a real child
// process: afterwards the registry, the power plans and the driver settings are exactly as before.
#include <gtest/gtest.h>

#include "app/src/boost/admin.h"
#include "app/src/boost/catalogue.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/boost/plans.h"
#include "app/src/boost/power.h"
#include "app/tests/support_boost.h"

using boost::Val;
using boost_testing::SimPc;

namespace {

using Scenario = SimPc;

// Builds the whole expected did list, so a comparison with it also fails on an extra or repeated
// id.
std::vector<std::string> one(const char* id) { return {id}; }

// Windows 11 with an NVIDIA card and a wired network card: every boost applies. For each level: apply,
// re-level to every other level and back, revert; the machine's settings are then as before.
struct EveryBoost : SimPc, ::testing::WithParamInterface<std::string_view> {};

// Each starting level gets a fresh PC, so nothing left over from one round can hide a failed
// revert in the next. With three levels and first = 2, the round applies 2, 1, 3 and 2 again, and
// then reverts once.
TEST_P(EveryBoost, AtEveryLevelGoesBackExactly) {
    {
        auto& b = *boost::find(GetParam());
        std::string id(b.id);
        auto n = boost::levels(id).size();
        std::vector<std::optional<std::uint8_t>> levels;
        // A boost without levels still needs one round. The nullopt makes the re-level loop skip
        // its only entry, so that round is a plain apply and revert.
        if (n == 0) levels.push_back(std::nullopt);
        for (std::size_t l = 1; l <= n; ++l) levels.push_back(std::uint8_t(l));
        for (auto first : levels) {
            SCOPED_TRACE(id + " level " + (first ? std::to_string(*first) : "none"));
            start(sim::default_pc());
            // Must be read after start, which replaces the machine. Both later comparisons rest on
            // this copy.
            auto before = machine();
            auto r = boost::apply_ids({id}, {}, first);
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->did, one(id.c_str()));
            // An admin boost runs through the worker, which makes a restore point on the default
            // PC. An in-process boost asks for none, and that is nullopt, not false.
            EXPECT_EQ(r->restore, b.admin ? std::optional<bool>(true) : std::nullopt);
            auto s = boost::load();
            ASSERT_TRUE(s.boosts.count(id));
            // The journal has no empty level: a boost without levels is stored as 0.
            EXPECT_EQ(s.boosts[id].level, first ? *first : 0);
            // The plan is worked out again from the PC as it is now, so an empty list of pending
            // names means that each value the level wants is in place. The power boost is left out
            // because it switches plans and has no values to compare.
            if (id != "power") {
                auto plan = boost::plan(id, boost::facts(), {}, first.value_or(0));
                ASSERT_TRUE(plan);
                EXPECT_TRUE(boost::pending_names(*plan).empty());
            }
            // every other level, then back to the first
            for (auto other : levels) {
                // The null test comes first because *other is read below. Skipping first means
                // that each call here moves to a level other than the current one, so did has to
                // name the boost every time.
                if (!other || other == first) continue;
                auto re = boost::apply_ids({id}, {}, other);
                ASSERT_TRUE(re) << re.error();
                EXPECT_EQ(re->did, one(id.c_str())) << "re-level to " << int(*other);
                EXPECT_EQ(boost::load().boosts[id].level, *other);
            }
            // With a single level the loop above never moved away from first, so there is nothing
            // to return to.
            if (first && n > 1) { ASSERT_TRUE(boost::apply_ids({id}, {}, first)); }
            // One revert has to undo the whole chain of levels. That works only if the originals
            // date from before the first apply and not from the latest change of level.
            auto back = boost::revert({id});
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(back->did, one(id.c_str()));
            EXPECT_FALSE(boost::load().boosts.count(id));
            EXPECT_EQ(SimPc::settings(machine(), before), SimPc::settings(before));
        }
    }
}

// The ids come from the catalogue itself, so a boost added there is tested with no change here.
// Each id is also used as the test's name, and GoogleTest takes only letters, digits and
// underscores in such names, without repeats. The parameters are views, so the catalogue's strings
// must outlive the tests.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryBoost, ::testing::ValuesIn([] {
                             std::vector<std::string_view> ids;
                             for (auto& b : boost::catalogue()) ids.push_back(b.id);
                             return ids;
                         }()),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Scenario, AValueThatWasAbsentIsRemovedAgain) {
    auto before = machine();
    // Guards the premise: if the PC already had this value, the removal checked at the end would
    // prove nothing.
    ASSERT_FALSE(sim::find(before, "HKCU\\Software\\Policies\\Microsoft\\Edge", "StartupBoostEnabled"));
    ASSERT_TRUE(boost::apply_ids({"extras", "mpo"}, {}, std::nullopt));
    auto on = machine();
    EXPECT_TRUE(sim::find(on, "HKCU\\Software\\Policies\\Microsoft\\Edge", "StartupBoostEnabled"));
    EXPECT_TRUE(sim::find(on, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode"));
    auto j = boost::load();
    // An absent value is journaled as nullopt, which revert turns into a removal. The third place
    // did hold a value, so its 1 is journaled and written back. The indexes follow the order of
    // the boost's own edits, so reordering those edits means changing these two lines.
    EXPECT_EQ(j.boosts["extras"].orig[0].val, std::nullopt);
    EXPECT_EQ(j.boosts["extras"].orig[2].val, Val::D(1));
    ASSERT_TRUE(boost::revert({"extras", "mpo"}));
    auto after = machine();
    EXPECT_FALSE(sim::find(after, "HKCU\\Software\\Policies\\Microsoft\\Edge", "StartupBoostEnabled"));
    EXPECT_FALSE(sim::find(after, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode"));
    EXPECT_EQ(SimPc::settings(after, before), SimPc::settings(before));
}

TEST_F(Scenario, LevelChoice) {
    // a level outside the boost's levels uses the default; no level keeps the journaled one
    ASSERT_TRUE(boost::apply_ids({"shader"}, {}, 5));
    // 5 is not one of the shader boost's levels, so its default 3 is applied and journaled.
    EXPECT_EQ(boost::load().boosts["shader"].level, 3);
    ASSERT_TRUE(boost::apply_ids({"shader"}, {}, 1));
    // Without a level the journaled 1 wins over the default 3. Everything for level 1 is already
    // in place, so the call succeeds with an empty did.
    auto again = boost::apply_ids({"shader"}, {}, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->did.empty());
    EXPECT_EQ(boost::load().boosts["shader"].level, 1);
    // A level given to a boost that has none is ignored, not refused, and the journal gets 0.
    ASSERT_TRUE(boost::apply_ids({"mouse"}, {}, 3));
    EXPECT_EQ(boost::load().boosts["mouse"].level, 0);
    // a boost without levels applied again changes nothing
    auto twice = boost::apply_ids({"mouse"}, {}, std::nullopt);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->did.empty());
    // With an empty store only the asked level counts. Both 5 and 0 lie outside the levels of this
    // boost, so each gives the default 2.
    EXPECT_EQ(boost::choose_level("nvidia", 5, {}), 2);
    EXPECT_EQ(boost::choose_level("nvidia", 0, {}), 2);
    boost::Store s;
    s.boosts["nvidia"].level = 3;
    EXPECT_EQ(boost::choose_level("nvidia", std::nullopt, s), 3);
    // A journaled level is held to the same range: the 3 above was kept, while 9 is no level of
    // this boost and falls back to 2.
    s.boosts["nvidia"].level = 9;
    EXPECT_EQ(boost::choose_level("nvidia", std::nullopt, s), 2);
}

TEST_F(Scenario, ReLevelKeepsTheFirstOriginals) {
    ASSERT_TRUE(boost::apply_ids({"background"}, {}, 2));
    // Taken before the re-level, to show below that the entry is updated in place: its level
    // changes from 2 to 1, but its at stays that of the first apply.
    auto at = boost::load().boosts["background"].at;
    ASSERT_TRUE(boost::apply_ids({"background"}, {}, 1));
    auto e = boost::load().boosts["background"];
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.at, at);
    EXPECT_EQ(e.orig.size(), 13u);
    // the level-2-only places hold their originals again
    auto m = machine();
    // Going down a level has two cases. This value existed before the boost and must be 1 again,
    // while the one below was absent and must be gone, not written as 0. The pointer leads into
    // the snapshot, so m has to stay alive while v is used.
    auto* v = sim::find(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SoftLandingEnabled");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, os::reg::dword(1).data);
    EXPECT_FALSE(sim::find(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager",
                           "SubscribedContent-310093Enabled"));
}

TEST_F(Scenario, StartupKeepsTheAppsTheUserLeftOut) {
    // at level 1 the user ticked Discord alone
    auto r = boost::apply_ids({"startup"}, {"Discord"}, 1);
    ASSERT_TRUE(r) << r.error();
    // This call names no apps, so what the user left out can only come from the journal entry of
    // the first call. An empty list must not be read as every app.
    auto up = boost::apply_ids({"startup"}, {}, 3);
    ASSERT_TRUE(up) << up.error();
    auto journal = boost::load();
    std::vector<std::string> names;
    for (auto& e : journal.boosts["startup"].orig) names.push_back(e.name);
    // Steam and Spotify, the heavy apps left out at level 1, stay out; the chat and other apps join
    EXPECT_EQ(names, (std::vector<std::string>{"Discord", "com.squirrel.slack.slack", "Rainmeter"}));
    // Left-out apps are not stored as a list of their own here: they are worked out from the
    // journal entry together with the apps the PC has now.
    EXPECT_EQ(boost::left_out_names(boost::load().boosts["startup"], boost::facts()),
              (std::vector<std::string>{"Steam", "Spotify"}));
}

TEST_F(Scenario, AdminReLevelSendsTheNewLevelToTheWorker) {
    ASSERT_TRUE(boost::apply_ids({"nvidia"}, {}, 2));
    // Forgets the launch made by the first apply, so the count below covers the re-level alone.
    edit([](sim::Machine& m) { m.shell.launched.clear(); });
    auto r = boost::apply_ids({"nvidia"}, {}, 3);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->restore, true);
    auto m = machine();
    // One launch means one permission prompt for the whole re-level. This is an ASSERT because the
    // next lines index into the list.
    ASSERT_EQ(m.shell.launched.size(), 1u);
    EXPECT_EQ(m.shell.launched[0].verb, "runas");
    EXPECT_EQ(m.shell.launched[0].args[0], "--boost-admin");
    EXPECT_EQ(m.nvdrs.base.size(), 13u);  // the 12 settings of level 3 and the shader cache the driver had
    // One fewer than the settings in the driver: the shader cache setting is not among those of
    // level 3, so the boost has no original to keep for it.
    EXPECT_EQ(boost::load().boosts["nvidia"].orig.size(), 12u);
}

TEST_F(Scenario, WorkerOutcomes) {
    // no restore point: restore false; a card that could not restart: a Windows restart instead
    edit([](sim::Machine& m) {
        m.restore.enabled = false;
        m.live.card_restart_fails = true;
    });
    auto r = boost::apply_ids({"nic"}, {}, std::nullopt);
    ASSERT_TRUE(r) << r.error();
    // false says that the worker ran but could make no restore point. It is not the same as
    // nullopt, which says that none was asked for.
    EXPECT_EQ(r->restore, false);
    EXPECT_TRUE(r->restart);
    auto back = boost::revert({"nic"});
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->restart);  // the values put back also need the card restarted
    // A revert asks for no restore point, so the answer is nullopt even though the worker ran.
    EXPECT_EQ(back->restore, std::nullopt);
    // Only the card failure is lifted; restore points stay switched off for the rest of the test.
    edit([](sim::Machine& m) { m.live.card_restart_fails = false; });
    r = boost::apply_ids({"nic", "gamemode"}, {}, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->restart);
    // did does not follow the order of the request: gamemode, written in this process, comes
    // before nic, which the worker handles.
    EXPECT_EQ(r->did, (std::vector<std::string>{"gamemode", "nic"}));
    EXPECT_EQ(machine().live.card_restarts.back(), "{4d36e972-e325-11ce-bfc1-08002be10318}\\0001");
    // only in-process boosts: no worker, restore null
    auto user = boost::apply_ids({"gamebar"}, {}, std::nullopt);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->restore, std::nullopt);
    // The missing restore answer has to appear as null in the JSON. Dropping the field or writing
    // false would tell the reader something else.
    EXPECT_EQ(boost::result_json(*user), R"({"restart":false,"restore":null,"did":["gamebar"]})");
}

TEST_F(Scenario, DeclinedElevationChangesNothing) {
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    auto before = machine();
    auto r = boost::apply_ids({"gamemode", "hags"}, {}, std::nullopt);
    // The call as a whole is an error even though one of its two boosts was applied, so a caller
    // has to read the journal to learn what is on now.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Nothing was changed, because Windows did not get permission.");
    // the in-process boost before it stays applied and journaled; the admin one is neither
    auto s = boost::load();
    EXPECT_TRUE(s.boosts.count("gamemode"));
    EXPECT_FALSE(s.boosts.count("hags"));
    EXPECT_EQ(sim::find(machine(), "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode")->data,
              os::reg::dword(1).data);
    // An empty batch still starts the worker when a restore point is asked for, so a declined
    // prompt fails here too.
    auto p = boost::run_admin({}, true);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().text, "Nothing was changed, because Windows did not get permission.");
}

TEST_F(Scenario, RefusedOrFailedWorkerAnswersOneSentence) {
    // a request the worker refuses (2) and one whose writing fails (4) read the same to the caller
    auto refused = boost::run_admin({{"mouse", {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0"))}}}, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Windows would not let Korvelin make that change. Nothing was changed.");
    EXPECT_EQ(refused.error().code, 2u);
    // The key is created first because at() throws for a key that is not in the map. The map's own
    // keys are in lower case, so the path given to at() must be too, while put_key takes it as
    // Windows spells it.
    edit([](sim::Machine& m) { sim::put_key(m, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm"); m.registry.at("hklm\\software\\microsoft\\windows\\dwm").deny = true; });
    auto failed = boost::run_admin({{"mpo", {boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::D(5))}}}, true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "Windows would not let Korvelin make that change. Nothing was changed.");
    EXPECT_EQ(failed.error().code, 4u);
    // The key above is still denied, but an empty batch writes nothing, so the worker ends with 0
    // after making the restore point.
    auto ok = boost::run_admin({}, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 0u);
    EXPECT_EQ(machine().restore.points.back(), "Before Korvelin Boost");
    // a request too long for a Windows command line is not handed over at all
    edit([](sim::Machine& m) { m.shell.launched.clear(); });
    // The size is checked before the launch, so the user is not asked to permit a request that
    // cannot be passed on. The launch list is cleared just before, to show exactly that.
    auto big = boost::run_admin({{"mpo", {boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", std::string(17000, 'x'), Val::D(5))}}}, false);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text, "That change is too large to hand to Korvelin's helper in one go. Nothing was changed.");
    EXPECT_TRUE(machine().shell.launched.empty());
    // a worker that cannot be started at all
    boost::set_admin_exe(dir / "no-such-program");
    auto missing = boost::run_admin({}, true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Windows could not ask for permission.");
}

TEST_F(Scenario, AWorkerStoppedAtTheTimeOut) {
    // Shortens the wait so that the test ends in seconds. The sentences below are fixed text and
    // still speak of two minutes. The 30000 ms delays lie far beyond 2500 ms, so the worker is
    // still inside the slow step when it is stopped.
    boost::set_admin_timeout(std::chrono::milliseconds(2500));
    // stopped while making the restore point: nothing was written, and the answer says so
    edit([](sim::Machine& m) { m.restore.delay_ms = 30000; });
    auto before = machine();
    auto r = boost::apply_ids({"mpo"}, {}, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Korvelin's helper did not finish within two minutes and was stopped. Nothing was changed.");
    EXPECT_FALSE(boost::load().boosts.count("mpo"));
    EXPECT_EQ(SimPc::settings(machine(), before), SimPc::settings(before));

    // stopped while restarting the network card: the values were written, so they are journaled
    edit([](sim::Machine& m) {
        m.restore.delay_ms = 0;
        m.live.card_restart_ms = 30000;
    });
    r = boost::apply_ids({"nic"}, {}, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Korvelin's helper did not finish within two minutes and was stopped. What it had already "
                         "changed is recorded, so you can put it back.");
    // A time-out is an error that can still leave an entry. Without it the values already written
    // would have no originals on record, and the revert below would have nothing to put back.
    ASSERT_TRUE(boost::load().boosts.count("nic"));
    // Putting the values back restarts the card as well, so with the delay left in place the
    // revert would run into the time-out too.
    edit([](sim::Machine& m) { m.live.card_restart_ms = 0; });
    auto back = boost::revert({"nic"});
    ASSERT_TRUE(back) << back.error();
    // The copy was taken while the delay was 30000, and the machine now has 0. They are made equal
    // so that the test's own edit cannot count as a difference.
    before.restore.delay_ms = 0;
    EXPECT_EQ(SimPc::settings(machine(), before), SimPc::settings(before));
}

TEST_F(Scenario, OneStaleAdminRevertDoesNotHoldBackTheOthers) {
    auto before = machine();
    auto r = boost::apply_ids({"msi", "mpo", "hags"}, {}, std::nullopt);
    ASSERT_TRUE(r) << r.error();
    // the graphics card is taken out: its instance is no longer a display adapter
    edit([](sim::Machine& m) {
        sim::put(m, std::string("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\") + sim::card::instance_id,
                 "Service", os::reg::sz(""));
    });
    // All three are admin boosts reverted in one call. msi and hags no longer pass the check, but
    // mpo does and must still go back. The error has one sentence for each boost that failed,
    // joined by a space.
    auto back = boost::revert({"msi", "mpo", "hags"});
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), "Graphics card MSI mode could not be put back: what Korvelin recorded for it no longer fits "
                            "this PC, so its safety check will not write it. Hardware-accelerated GPU scheduling could not "
                            "be put back: what Korvelin recorded for it no longer fits this PC, so its safety check will "
                            "not write it.");
    auto s = boost::load();
    // A boost that could not be put back keeps its entry, and with it its originals. The second
    // revert below depends on that.
    EXPECT_TRUE(s.boosts.count("msi"));
    EXPECT_TRUE(s.boosts.count("hags"));
    EXPECT_FALSE(s.boosts.count("mpo"));
    EXPECT_FALSE(sim::find(machine(), "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode"));
    // once the card is back, so are the others
    edit([](sim::Machine& m) {
        sim::put(m, std::string("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\") + sim::card::instance_id,
                 "Service", os::reg::sz("nvlddmkm"));
    });
    ASSERT_TRUE(boost::revert({"msi", "hags"}));
    EXPECT_EQ(SimPc::settings(machine(), before), SimPc::settings(before));
}

TEST_F(Scenario, ABatchTheWorkerCannotWriteIsRetriedOneByOne) {
    ASSERT_TRUE(boost::apply_ids({"nvidia", "mpo", "hags"}, {}, std::nullopt));
    // the driver reads but no longer takes settings: the worker's batch fails and is put back whole
    edit([](sim::Machine& m) { m.nvdrs.fail["set"] = -1; });
    auto back = boost::revert({"nvidia", "mpo", "hags"});
    ASSERT_FALSE(back);
    // The sentence does not add that nothing was changed, because the retries did put mpo and hags
    // back in the same call.
    EXPECT_EQ(back.error(), "NVIDIA profile for games could not be put back: Windows would not let Korvelin make that change.");
    auto s = boost::load();
    EXPECT_TRUE(s.boosts.count("nvidia"));
    EXPECT_FALSE(s.boosts.count("mpo"));
    EXPECT_FALSE(s.boosts.count("hags"));
    // a hand-edited original the worker would refuse (realtime priority) is named, the rest goes back
    ASSERT_TRUE(boost::apply_ids({"mpo"}, {}, std::nullopt));
    s = boost::load();
    // The entry is put into the journal by hand because it has to hold an original that the boost
    // did not record. Saving does not object, so the value is first turned down at the revert.
    s.boosts["priority"] = boost::Saved{{boost::hklm("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution "
                                                     "Options\\cs2.exe\\PerfOptions",
                                                     "CpuPriorityClass", Val::D(4))},
                                        std::nullopt, 1, 0, std::nullopt};
    ASSERT_TRUE(boost::save(s));
    back = boost::revert({"priority", "mpo"});
    ASSERT_FALSE(back);
    EXPECT_TRUE(back.error().starts_with("High priority for games could not be put back")) << back.error();
    EXPECT_FALSE(boost::load().boosts.count("mpo"));
}

TEST_F(Scenario, ApplyStopsAtAnInProcessFailure) {
    // In spite of its name this key holds the values of gamemode. The gamebar boost writes
    // elsewhere, which is why it succeeds below while gamemode fails.
    edit([](sim::Machine& m) { m.registry.at("hkcu\\software\\microsoft\\gamebar").deny = true; });
    auto r = boost::apply_ids({"gamebar", "gamemode", "mouse", "mpo"}, {}, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("Korvelin did not change AutoGameModeEnabled"), std::string::npos) << r.error();
    auto s = boost::load();
    EXPECT_TRUE(s.boosts.count("gamebar"));  // before the failure: applied and journaled
    EXPECT_FALSE(s.boosts.count("gamemode"));
    EXPECT_FALSE(s.boosts.count("mouse"));   // after it: not handled
    EXPECT_FALSE(s.boosts.count("mpo"));     // the worker batch was not sent
    // In-process edits come before the worker's batch, so a failure among them ends the call
    // before the user sees a prompt.
    EXPECT_TRUE(machine().shell.launched.empty());
}

TEST_F(Scenario, RevertGoesOnAfterAFailure) {
    ASSERT_TRUE(boost::apply_ids({"gamebar", "gamemode", "mouse"}, {}, std::nullopt));
    edit([](sim::Machine& m) { m.registry.at("hkcu\\software\\microsoft\\gamebar").deny = true; });
    // The failing boost stands in the middle on purpose: unlike apply, revert must go on to mouse.
    // The unknown zzz at the end must not stop it either.
    auto r = boost::revert({"gamebar", "gamemode", "mouse", "zzz"});
    ASSERT_FALSE(r);
    auto s = boost::load();
    EXPECT_FALSE(s.boosts.count("gamebar"));
    // Keeps its entry, so the revert can be tried again once the key can be written.
    EXPECT_TRUE(s.boosts.count("gamemode"));
    EXPECT_FALSE(s.boosts.count("mouse"));
    EXPECT_EQ(machine().live.mouse, (std::array<std::int32_t, 3>{6, 10, 1}));
}

TEST_F(Scenario, MouseValuesTakeEffectAtOnce) {
    ASSERT_TRUE(boost::apply_ids({"mouse"}, {}, std::nullopt));
    // live.mouse is what is in effect now, apart from the values stored in the registry. Writing
    // the registry alone would leave it at 6, 10, 1.
    EXPECT_EQ(machine().live.mouse, (std::array<std::int32_t, 3>{0, 0, 0}));
    ASSERT_TRUE(boost::revert({"mouse"}));
    EXPECT_EQ(machine().live.mouse, (std::array<std::int32_t, 3>{6, 10, 1}));
}

TEST_F(Scenario, EmptyCallsStillRewriteTheJournal) {
    auto a = boost::apply({}, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, boost::BoostResult{});
    EXPECT_TRUE(std::filesystem::exists(dir / "boosts.json"));
    // Without this removal the file left by apply would satisfy the last check, whether or not
    // revert writes one.
    std::filesystem::remove(dir / "boosts.json");
    auto r = boost::revert({});
    ASSERT_TRUE(r);
    EXPECT_EQ(boost::result_json(*r), R"({"restart":false,"restore":null,"did":[]})");
    EXPECT_TRUE(std::filesystem::exists(dir / "boosts.json"));
}

TEST_F(Scenario, UnknownJournalEntriesAreDropped) {
    boost::Store s;
    // No boost in the catalogue has this id, so there is nothing to put back. Revert succeeds,
    // leaves the id out of did and drops the entry, which would otherwise stay in the journal for
    // good.
    s.boosts["retired"].at = 1;
    ASSERT_TRUE(boost::save(s));
    auto r = boost::revert({"retired"});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->did.empty());
    EXPECT_FALSE(boost::load().boosts.count("retired"));
}

// The power boost: plans, not values.
struct PowerBoost : SimPc {
    // Returns a copy read at the moment of the call, so it has to be called again after each
    // change.
    static sim::Schemes schemes() { return machine().schemes; }
};

TEST_F(PowerBoost, Matrix) {
    // level 2 where neither Ultimate Performance nor a copy is listed: a copy is made and used
    auto before = machine();
    auto r = boost::apply_ids({"power"}, {}, 2);
    ASSERT_TRUE(r) << r.error();
    auto e = boost::load().boosts["power"];
    // made holds the id of the copied plan. It is the only record of which plan the program may
    // delete later, while power holds the plan to go back to.
    ASSERT_TRUE(e.made);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.power, std::string(boost::plan_balanced));
    EXPECT_EQ(schemes().active, *e.made);
    EXPECT_EQ(schemes().list.size(), 4u);
    // to level 1: High performance, the copy deleted
    ASSERT_TRUE(boost::apply_ids({"power"}, {}, 1));
    e = boost::load().boosts["power"];
    // made is cleared when the copy is deleted; otherwise the later revert would aim at a plan
    // that no longer exists. The list shrinks from 4 plans to 3.
    EXPECT_FALSE(e.made);
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(schemes().active, std::string(boost::plan_high));
    EXPECT_EQ(schemes().list.size(), 3u);
    // back: the plan that was on before
    ASSERT_TRUE(boost::revert({"power"}));
    EXPECT_EQ(SimPc::settings(machine(), before), SimPc::settings(before));
}

TEST_F(PowerBoost, WhenItIsSkippedOrFails) {
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> edit;
        std::uint8_t level;
        std::optional<std::string> error;
        // Kept apart from error because a skipped boost counts as a success and still gets no
        // entry.
        bool journaled;
    };
    const Case cases[] = {
        {"plans hidden", [](sim::Machine& m) { m.schemes.list.erase(m.schemes.list.begin() + 1); }, 1, std::nullopt, false},
        {"Ultimate already on",
         [](sim::Machine& m) {
             // Level 2 wants the plan that is already on, so there is nothing to switch and
             // nothing to journal.
             m.schemes.list.push_back({"e9a42b02-d5df-448d-aa00-03f14749eb61", "Ultimate Performance"});
             m.schemes.active = "e9a42b02-d5df-448d-aa00-03f14749eb61";
         },
         2, std::nullopt, false},
        {"no active plan", [](sim::Machine& m) { m.schemes.active = "not a guid"; }, 1,
         "Windows did not say which power plan is on.", false},
        {"switching refused", [](sim::Machine& m) { m.schemes.fail_set = 5; }, 1,
         "Windows would not switch the power plan (error 5).", false},
        {"on battery, level 2 is level 1",
         [](sim::Machine& m) {
             m.power.battery_flag = 8;
             m.power.ac_line = 0;
         },
         2, std::nullopt, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each edit damages the machine in its own way, so every case needs a new one.
        start(sim::default_pc());
        edit(c.edit);
        auto r = boost::apply_ids({"power"}, {}, c.level);
        // Folds the result into an optional where nullopt means success, so one comparison covers
        // both the outcome and the exact sentence.
        EXPECT_EQ(r ? std::nullopt : std::optional<std::string>(r.error()), c.error);
        auto s = boost::load();
        EXPECT_EQ(s.boosts.count("power") == 1, c.journaled);
        EXPECT_TRUE(std::filesystem::exists(dir / "boosts.json"));  // saved also before an error
        if (c.journaled) {
            // The only journaled case asked for level 2, so a 1 here shows that the battery
            // lowered it.
            EXPECT_EQ(s.boosts["power"].level, 1);
            EXPECT_EQ(schemes().active, std::string(boost::plan_high));
        }
    }
}

TEST_F(PowerBoost, RevertFallsBackToBalanced) {
    // the plan that was on before is gone
    edit([](sim::Machine& m) {
        m.schemes.list.push_back({"11111111-2222-3333-4444-555555555555", "My plan"});
        m.schemes.active = "11111111-2222-3333-4444-555555555555";
    });
    ASSERT_TRUE(boost::apply_ids({"power"}, {}, 1));
    // Level 1 makes no copy, so the user's plan is still the last in the list and is the one
    // removed.
    edit([](sim::Machine& m) { m.schemes.list.pop_back(); });
    ASSERT_TRUE(boost::revert({"power"}));
    EXPECT_EQ(schemes().active, std::string(boost::plan_balanced));
    // the plan that was on before is the program's own copy
    ASSERT_TRUE(boost::apply_ids({"power"}, {}, 2));
    auto s = boost::load();
    // Makes the journal claim that the copy itself was on before. Revert deletes the copy, so it
    // cannot go back to it and has to choose Balanced.
    s.boosts["power"].power = s.boosts["power"].made;
    ASSERT_TRUE(boost::save(s));
    ASSERT_TRUE(boost::revert({"power"}));
    EXPECT_EQ(schemes().active, std::string(boost::plan_balanced));
    EXPECT_EQ(schemes().list.size(), 3u);  // the copy is gone, Windows' own plans are all there
}

TEST_F(PowerBoost, WindowsOwnPlansAreNeverDeleted) {
    edit([](sim::Machine& m) {
        m.schemes.list.push_back({"e9a42b02-d5df-448d-aa00-03f14749eb61", "Ultimate Performance"});
    });
    // The ids are in mixed upper and lower case because the check must ignore case: Windows
    // accepts either spelling for the same plan.
    for (auto* g : {"381b4222-f694-41f0-9685-ff5bb260df2e", "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C",
                    "E9a42b02-D5df-448d-AA00-03f14749eb61", "a1841308-3541-4fab-bc81-f71556f20b4a"})
        EXPECT_EQ(boost::delete_plan(g).error(), "That plan belongs to Windows.") << g;
    EXPECT_EQ(schemes().list.size(), 4u);
    // Text that is no plan id at all gets a different sentence, from deleting and switching alike.
    EXPECT_EQ(boost::delete_plan("abc").error(), "Unknown power plan");
    EXPECT_EQ(boost::set_plan("abc").error(), "Unknown power plan");
    // a journal whose made plan names Windows' own (hand-edited or damaged) deletes nothing
    ASSERT_TRUE(boost::apply_ids({"power"}, {}, 1));
    auto s = boost::load();
    // The revert still succeeds: the plan is switched back and the deletion is left out. The id is
    // in upper case, so the guard must ignore case here too.
    s.boosts["power"].made = "E9A42B02-D5DF-448D-AA00-03F14749EB61";
    ASSERT_TRUE(boost::save(s));
    ASSERT_TRUE(boost::revert({"power"}));
    EXPECT_EQ(schemes().list.size(), 4u);
    // listing stops at 64 plans
    edit([](sim::Machine& m) {
        for (int i = 0; i < 70; ++i) {
            char g[40];
            // Twelve padded digits after the 24 fixed characters give a full 36-character id,
            // which fits in the buffer with its ending zero. With the 4 plans already there, 74
            // are listed and 64 come back.
            std::snprintf(g, sizeof g, "00000000-0000-0000-0000-%012d", i);
            m.schemes.list.push_back({g, "x"});
        }
    });
    EXPECT_EQ(boost::plans().size(), 64u);
}

}  // namespace
