// Korv Mode on the simulated PC: its commands through the program's table, switching on and off through
// the boost engine with the companion, the automatic-mode settings with the sign-in start value, and the
// agent's loop, in this process (with a short tick) and as the Linux program's own --agent mode.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/korv_mode/agent.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/tests/support/call.h"
#include "app/tests/support/narvo.h"
#include "app/tests/support_boost.h"
#include "lib/config/store.h"
#include "platform/os/mutex.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/sim/tools.h"

namespace {

using boost_testing::SimPc;
using cmd::json;
using korv_mode::Source;
using testing_support::call;
using testing_support::eventually;
using Ids = std::vector<std::string>;

// Drives Korv Mode on a simulated PC, both through the command table and by calling korv_mode
// directly, and judges it by the journal that boost::load returns, the state of the machine and
// the agent's report in agent.json. Many tests copy the machine, switch on, switch off and compare
// the settings with that copy. The journal is the shared state: picks, hotkey and automatic mode
// go in, and `on`, `did` and `by_agent` come out. The Agent fixture adds the loop on a second
// thread, which follows journal edits made while it runs, so its tests poll for results instead of
// looking once.
struct Korv : SimPc {
    std::filesystem::path fake_exe = dir / "bin" / "Korvelin.exe";

    // The base goes first because it prepares the simulated PC that the tool and the program path
    // are then added to. TearDown calls the base last for the same reason.
    void SetUp() override {
        SimPc::SetUp();
        // the agent the settings start: an imitation that only notes it was started
        sim::add_tool("Korvelin.exe", [](const os::proc::Launch&) { return 0u; });
        korv_mode::set_program(fake_exe);
    }
    // The companion is ended first, while the simulated PC is still up. The program path and the
    // tool are kept outside the fixture object, so they are cleared here or they would outlast the
    // test.
    void TearDown() override {
        EXPECT_TRUE(testing_support::end_narvo());
        korv_mode::set_program(std::nullopt);
        sim::remove_tool("Korvelin.exe");
        SimPc::TearDown();
    }

    // Loads the whole journal, lets `fn` change it and saves it. Tests use it for states that the
    // commands refuse and to steer an agent that is already running. A failed ASSERT in here only
    // leaves this helper: the calling test is marked as failed but goes on.
    static void journal(const std::function<void(boost::Store&)>& fn) {
        auto s = boost::load();
        fn(s);
        ASSERT_TRUE(boost::save(s));
    }
    // the real companion Korv Mode starts (the Linux build's Narvo.exe on this simulated PC)
    static bool narvo_open() { return eventually([] { return testing_support::narvo_up(); }); }
    // Polls, because the companion is a process of its own and may still be closing when the
    // switching-off has returned.
    static bool narvo_closed() { return eventually(testing_support::narvo_gone); }
    // Compares the whole argument list, so that other launches in the same record do not count as
    // agents.
    static std::vector<sim::Launched> agents_started() {
        std::vector<sim::Launched> out;
        for (auto& l : machine().shell.launched)
            if (l.args == Ids{"--agent"}) out.push_back(l);
        return out;
    }
    // The settings compared as the boost tests compare them; the companion's window came and went, which
    // only moved the desktop's window counter on.
    static std::string same_as(sim::Machine after, const sim::Machine& before) {
        // `after` is passed by value, so this changes only the copy and neither the live machine
        // nor `before`.
        after.desktop.next_id = before.desktop.next_id;
        return settings(std::move(after), before);
    }
};

TEST_F(Korv, OnAndOffThroughTheTableLeavesTheMachineAsBefore) {
    // `auto` makes this a copy, so the switching below cannot change what the end state is
    // compared with.
    auto before = machine();
    auto on = call("korv", {{"on", true}});
    ASSERT_TRUE(on) << on.error();
    // Nothing was picked beforehand, so these four ids are the default picks. The answer is
    // compared as text, which also catches an extra field or another order.
    EXPECT_EQ(store::compact(*on), R"({"restart":false,"restore":null,"did":["power","gamemode","gamebar","background"]})");
    EXPECT_TRUE(narvo_open());
    auto k = boost::load().korv;
    EXPECT_TRUE(k.on);
    EXPECT_FALSE(k.by_agent);
    EXPECT_EQ(k.did, (Ids{"power", "gamemode", "gamebar", "background"}));
    // Shows that switching on really changed settings. Without it, the comparison at the end would
    // also pass if neither switch did anything.
    EXPECT_NE(settings(machine()), settings(before));

    auto off = call("korv", {{"on", false}});
    ASSERT_TRUE(off) << off.error();
    // When switching off, `did` lists what was put back, here the same four ids that were switched
    // on.
    EXPECT_EQ(store::compact(*off), R"({"restart":false,"restore":null,"did":["power","gamemode","gamebar","background"]})");
    EXPECT_TRUE(narvo_closed());
    auto s = boost::load();
    EXPECT_TRUE(s.boosts.empty());
    EXPECT_FALSE(s.korv.on);
    EXPECT_TRUE(s.korv.did.empty());
    EXPECT_EQ(same_as(machine(), before), settings(before));
}

TEST_F(Korv, TwoSwitchingsOnAccumulateAndOneSwitchingOffPutsAllBack) {
    auto before = machine();
    ASSERT_TRUE(call("korv_set", {{"pick", {"gamemode"}}}));
    // Calls the function behind the command directly, because the command takes no source and this
    // test needs two different ones.
    auto first = korv_mode::switch_to(true, Source::page);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->did, Ids{"gamemode"});
    // more picks while it is on (a second switch from the agent or a profile): the record keeps the first
    ASSERT_TRUE(call("korv_set", {{"pick", {"gamemode", "gamebar", "mouse", "background"}}}));
    auto second = korv_mode::switch_to(true, Source::automatic);
    ASSERT_TRUE(second) << second.error();
    // The answer holds only what this switching added: gamemode is picked again but was already
    // on, so it is left out. The journal checked next holds both rounds together.
    EXPECT_EQ(second->did, (Ids{"gamebar", "background"}));  // "mouse" cannot be picked
    EXPECT_EQ(boost::load().korv.did, (Ids{"gamemode", "gamebar", "background"}));
    // The later, automatic switching sets this, although the page had switched Korv Mode on first.
    EXPECT_TRUE(boost::load().korv.by_agent);
    auto off = korv_mode::switch_to(false, Source::page);
    ASSERT_TRUE(off) << off.error();
    // One switching off covers both rounds, because it works from the accumulated record and not
    // from the last answer.
    EXPECT_EQ(off->did, (Ids{"gamemode", "gamebar", "background"}));
    EXPECT_TRUE(boost::load().boosts.empty());
    EXPECT_EQ(same_as(machine(), before), settings(before));
}

TEST_F(Korv, ABoostTheUserHadOnStaysOn) {
    // Applied through the boost engine, so the journal has the boost but Korv Mode's own `did`
    // does not.
    ASSERT_TRUE(boost::apply_ids({"gamemode"}, {}, std::nullopt));
    auto on = korv_mode::switch_to(true, Source::page);
    ASSERT_TRUE(on);
    // gamemode is a default pick but was already on, so it is not recorded as Korv Mode's work.
    // That record decides what switching off puts back, which is why the user's boost survives
    // below.
    EXPECT_EQ(on->did, (Ids{"power", "gamebar", "background"}));
    EXPECT_TRUE(narvo_open());
    ASSERT_TRUE(korv_mode::switch_to(false, Source::page));
    EXPECT_TRUE(narvo_closed());
    auto s = boost::load();
    EXPECT_EQ(s.boosts.size(), 1u);
    EXPECT_TRUE(s.boosts.count("gamemode"));
}

TEST_F(Korv, TheAgentLeavesMachineWideBoostsOutAndThePageAppliesThem) {
    // korv_set admits no machine-wide boost; a journal written by hand (or an older version) may hold one
    journal([](boost::Store& s) {
        s.korv.pick = {"hags", "gamebar"};
        s.korv.picked = true;
    });
    // The skipped boost is reported by its display title, not by its id "hags".
    EXPECT_EQ(korv_mode::auto_state().skipped, Ids{"Hardware-accelerated GPU scheduling"});
    auto agent = korv_mode::switch_to(true, Source::hotkey);
    ASSERT_TRUE(agent) << agent.error();
    EXPECT_EQ(agent->did, Ids{"gamebar"});
    EXPECT_EQ(agent->restore, std::nullopt);  // no elevation prompt
    EXPECT_FALSE(boost::load().korv.by_agent);  // the hotkey is not automatic mode
    // Puts gamebar back before the page's turn. If it were still on, the page's answer would list
    // hags alone.
    ASSERT_TRUE(korv_mode::switch_to(false, Source::hotkey));
    auto page = korv_mode::switch_to(true, Source::page);
    ASSERT_TRUE(page) << page.error();
    // The picks were saved as hags, gamebar, but gamebar comes first here: the boost that needs no
    // permission is applied before the machine-wide one. The next test depends on the same order.
    EXPECT_EQ(page->did, (Ids{"gamebar", "hags"}));
    EXPECT_EQ(page->restore, true);
    EXPECT_EQ(boost::load().korv.did, (Ids{"gamebar", "hags"}));
}

TEST_F(Korv, AFailedSwitchingOnStillRecordsWhatItChanged) {
    auto before = machine();
    journal([](boost::Store& s) {
        s.korv.pick = {"gamemode", "hags"};
        s.korv.picked = true;
    });
    // Only the machine-wide hags needs permission. gamemode is applied without it, so the
    // switching fails halfway and not at its start.
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    auto on = korv_mode::switch_to(true, Source::page);
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error(), "Nothing was changed, because Windows did not get permission.");
    auto k = boost::load().korv;
    // `on` and `did` are independent: a failed switching-on leaves `on` false while `did` still
    // names what has to be put back.
    EXPECT_FALSE(k.on);
    EXPECT_EQ(k.did, Ids{"gamemode"});  // applied before the prompt was declined
    // Runs while `on` is already false and permission is still declined. It succeeds because it
    // follows `did`, and putting gamemode back needs no permission.
    auto off = korv_mode::switch_to(false, Source::page);
    ASSERT_TRUE(off) << off.error();
    EXPECT_EQ(off->did, Ids{"gamemode"});
    // Undoes the test's own change to the machine, so that the comparison is about what Korv Mode
    // did.
    edit([](sim::Machine& m) { m.shell.decline_elevation = false; });
    EXPECT_EQ(same_as(machine(), before), settings(before));
}

TEST_F(Korv, WhatCouldNotBePutBackStaysRecorded) {
    ASSERT_TRUE(call("korv_set", {{"pick", {"gamemode", "gamebar"}}}));
    ASSERT_TRUE(call("korv", {{"on", true}}));
    // Denies the registry key that holds gamemode's value. `at` throws if the key does not exist,
    // so a wrong path cannot go unnoticed.
    edit([](sim::Machine& m) { m.registry.at("hkcu\\software\\microsoft\\gamebar").deny = true; });
    auto off = call("korv", {{"on", false}});
    ASSERT_FALSE(off);
    // The error names the registry value that could not be written back.
    EXPECT_NE(off.error().find("AutoGameModeEnabled"), std::string::npos) << off.error();
    auto k = boost::load().korv;
    // Korv Mode counts as off even though one boost could not be put back. gamebar has left the
    // record, so one failure does not hold up the others.
    EXPECT_FALSE(k.on);
    EXPECT_EQ(k.did, Ids{"gamemode"});
    edit([](sim::Machine& m) { m.registry.at("hkcu\\software\\microsoft\\gamebar").deny = false; });
    // A second switching off, while already off, tries again with just what is still recorded.
    auto again = call("korv", {{"on", false}});
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(store::compact(*again), R"({"restart":false,"restore":null,"did":["gamemode"]})");
    EXPECT_TRUE(boost::load().korv.did.empty());
    EXPECT_TRUE(boost::load().boosts.empty());
}

TEST_F(Korv, PicksKeepAllowedIdsUpToSixteen) {
    // Gets 25 entries, five rounds of five ids. nvidia and zzz are dropped in each round, which
    // leaves 5 x 3 = 15.
    json twenty = json::array();
    for (int i = 0; i < 5; ++i)
        for (auto* id : {"narvo", "power", "nvidia", "gamemode", "zzz"}) twenty.push_back(id);
    auto r = call("korv_set", {{"pick", twenty}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, json(nullptr));
    auto k = boost::load().korv;
    EXPECT_TRUE(k.picked);
    ASSERT_EQ(k.pick.size(), 15u);  // 5 x 3 allowed ids: fewer than 16, repeats kept
    EXPECT_EQ(k.pick[0], "narvo");
    json many = json::array();
    // All 20 entries are allowed ids, so here the limit does the cutting: 16 are kept and 4
    // dropped.
    for (int i = 0; i < 20; ++i) many.push_back(i % 2 ? "gamebar" : "background");
    ASSERT_TRUE(call("korv_set", {{"pick", many}}));
    EXPECT_EQ(boost::load().korv.pick.size(), 16u);
    // An empty list counts as a choice. picks() then returns nothing and does not fall back to the
    // four defaults.
    ASSERT_TRUE(call("korv_set", {{"pick", json::array()}}));
    EXPECT_TRUE(korv_mode::picks(boost::load()).empty());
    // a switching-on with nothing picked changes nothing and is still on
    auto on = call("korv", {{"on", true}});
    ASSERT_TRUE(on);
    EXPECT_EQ(store::compact(*on), R"({"restart":false,"restore":null,"did":[]})");
    // Compares file names only, so the companion would be noticed whatever folder it was started
    // from.
    for (auto& l : machine().shell.launched) EXPECT_NE(std::filesystem::path(l.exe).filename(), "Narvo.exe");

    // A string in place of the list. `rfind` with position 0 finds the text only at the very
    // start, so the parser's own wording after the prefix is left open.
    auto bad = call("korv_set", {{"pick", "gamebar"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("invalid args `pick` for command `korv_set`: ", 0), 0u) << bad.error();
    auto no_on = call("korv", json::object());
    ASSERT_FALSE(no_on);
    EXPECT_EQ(no_on.error().rfind("invalid args `on` for command `korv`: ", 0), 0u) << no_on.error();
}

TEST_F(Korv, ASaveThatFailsIsTheAnswer) {
    auto file = dir / "not-a-folder";
    testing_support::write(file, "x");
    // Points the data folder at an ordinary file. Nothing can be created beneath a file, so saving
    // the journal has to fail.
    testing_support::ScopedEnv data{"KORVELIN_DATA", file.string()};
    auto r = call("korv_set", {{"pick", {"gamebar"}}});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    // These settings would normally start the agent. The check after them shows that a failed save
    // stops the command before it gets that far.
    auto a = call("korv_auto_set", {{"auto", true}, {"hotkey", ""}});
    ASSERT_FALSE(a);
    EXPECT_NE(a.error().find("(os error "), std::string::npos) << a.error();
    EXPECT_TRUE(agents_started().empty());
}

TEST_F(Korv, AutoSettingsWriteTheQuotedStartValueAndStartTheAgent) {
    auto before = machine();
    auto r = call("korv_auto_set", {{"auto", true}, {"hotkey", ""}});
    ASSERT_TRUE(r) << r.error();
    // "running" is false because the imitation agent returns at once and never holds the agent's
    // mutex.
    EXPECT_EQ(store::compact(*r),
              R"({"auto":true,"hotkey":"","keys":[{"id":"ctrl+alt+a","name":"Ctrl+Alt+A"},)"
              R"({"id":"ctrl+alt+p","name":"Ctrl+Alt+P"},{"id":"ctrl+shift+f11","name":"Ctrl+Shift+F11"}],)"
              R"("running":false,"hotkey_ok":null,"skipped":[]})");
    auto value = os::reg::get_text(os::reg::Root::hkcu, korv_mode::RUN_KEY, "Korvelin Korv Mode");
    // The quotes keep the path together as one argument when a folder name in it has a space.
    EXPECT_EQ(value, "\"" + fake_exe.string() + "\" --agent");
    auto started = agents_started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].exe, fake_exe.string());
    EXPECT_EQ(started[0].verb, "open");
    auto k = boost::load().korv;
    EXPECT_TRUE(k.auto_);

    // a running agent is not started again
    auto held = os::NamedMutex::create(korv_mode::AGENT_MUTEX);
    ASSERT_TRUE(held);
    // Holding the mutex is all it takes to count as a running agent. The hotkey alone, without
    // automatic mode, still needs the agent, so the start value must stay.
    auto h = call("korv_auto_set", {{"auto", false}, {"hotkey", "ctrl+alt+p"}});
    ASSERT_TRUE(h) << h.error();
    EXPECT_EQ((*h)["running"], true);
    EXPECT_EQ(agents_started().size(), 1u);
    EXPECT_TRUE(os::reg::get_text(os::reg::Root::hkcu, korv_mode::RUN_KEY, "Korvelin Korv Mode"));
    // Must come before the next call, which is meant to find no agent running and still start
    // none.
    held->release();

    // neither: the start value goes and no agent is started
    auto none = call("korv_auto_set", {{"auto", false}, {"hotkey", ""}});
    ASSERT_TRUE(none) << none.error();
    // Uses `get` where the earlier checks use `get_text`, so that a value of any type would be
    // noticed.
    EXPECT_FALSE(os::reg::get(os::reg::Root::hkcu, korv_mode::RUN_KEY, "Korvelin Korv Mode"));
    EXPECT_EQ(agents_started().size(), 1u);
    // the user's own start-up apps under Run are as they were
    EXPECT_EQ(settings(machine(), before), settings(before));
}

TEST_F(Korv, AnUnknownHotkeyChangesNothing) {
    auto before = machine();
    auto journal_before = boost::load();
    // The "auto" part is valid by itself. The journal comparison below shows that it is not saved
    // when the hotkey is refused.
    auto r = call("korv_auto_set", {{"auto", true}, {"hotkey", "ctrl+alt+x"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Unknown hotkey");
    EXPECT_EQ(boost::load(), journal_before);
    EXPECT_EQ(settings(machine()), settings(before));
    EXPECT_TRUE(machine().shell.launched.empty());
    // The hotkey is a known one this time, so the error can only come from "auto".
    auto t = call("korv_auto_set", {{"hotkey", "ctrl+alt+a"}, {"auto", "yes"}});
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().rfind("invalid args `auto` for command `korv_auto_set`: ", 0), 0u) << t.error();
}

TEST_F(Korv, HotkeyOkOnlyForTheRunningAgentsReportOfThisHotkey) {
    struct Case {
        const char* name;
        const char* journal_key;
        const char* file;  // nullptr: no agent.json
        // Whether the test holds the agent's mutex during this case.
        bool running;
        // null means there is no answer: no agent, no readable report, or a report that does not
        // match the chosen hotkey. With a matching report, a missing "ok" counts as false.
        json want;
    };
    const Case cases[] = {
        {"no file", "ctrl+alt+a", nullptr, true, nullptr},
        {"agent not running", "ctrl+alt+a", R"({"hotkey":"ctrl+alt+a","ok":true})", false, nullptr},
        {"the file reports another hotkey", "ctrl+alt+p", R"({"hotkey":"ctrl+alt+a","ok":true})", true, nullptr},
        {"no hotkey chosen", "", R"({"hotkey":"","ok":true})", true, nullptr},
        {"registered", "ctrl+alt+a", R"({"hotkey":"ctrl+alt+a","ok":true})", true, true},
        {"held by another program", "ctrl+alt+a", R"({"hotkey":"ctrl+alt+a","ok":false})", true, false},
        {"missing ok", "ctrl+alt+a", R"({"hotkey":"ctrl+alt+a"})", true, false},
        {"malformed", "ctrl+alt+a", R"({"hotkey":"ctrl+alt+a","ok":true)", true, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal([&](boost::Store& s) { s.korv.hotkey = c.journal_key; });
        // Clears the report of the case before. `remove` does not fail when there is no such file.
        std::filesystem::remove(korv_mode::agent_json());
        if (c.file) testing_support::write(korv_mode::agent_json(), c.file);
        // Declared inside the loop, so the mutex is let go at the end of each round. Otherwise the
        // second case would still see a running agent.
        std::optional<os::NamedMutex> held;
        if (c.running) held.emplace(*os::NamedMutex::create(korv_mode::AGENT_MUTEX));
        auto r = call("korv_auto_get");
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["running"], c.running);
        EXPECT_EQ((*r)["hotkey_ok"], c.want);
        EXPECT_EQ((*r)["hotkey"], c.journal_key);
    }
}

// The agent's loop in this process, with a tick of 50 ms, driven through the simulated PC.
struct Agent : Korv {
    // A future from std::async waits in its destructor until the task ends, so the loop has to be
    // told to stop before the fixture goes away.
    std::future<void> running;

    // Returns once the agent holds its mutex. The hotkey may not be registered by then, so tests
    // that press it wait for agent.json as well.
    void start_agent() {
        running = std::async(std::launch::async, [] { korv_mode::run_agent(std::chrono::milliseconds(50)); });
        ASSERT_TRUE(eventually([] { return korv_mode::agent_running(); }));
    }
    // With a limit of 0 this only looks; with the default it waits up to 20 seconds for the loop
    // to end.
    bool ended(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return running.wait_for(limit) == std::future_status::ready;
    }
    // Clears both reasons for the agent to run, waits until the loop has noticed, and only then
    // lets the base take down the PC the loop is using. `valid()` covers tests that never started
    // an agent.
    void TearDown() override {
        if (running.valid() && !ended(std::chrono::milliseconds(0))) {
            journal([](boost::Store& s) {
                s.korv.auto_ = false;
                s.korv.hotkey.clear();
            });
            ended();
        }
        Korv::TearDown();
    }
    // Queues a key press for the agent to pick up. 3 is Alt (1) plus Ctrl (2); the no-repeat flag
    // 0x4000 belongs to the registration and is not part of a press.
    static void press(std::uint32_t mods, std::uint32_t vk) {
        edit([&](sim::Machine& m) { m.hotkeys.pressed.push_back({mods, vk}); });
    }
    // Returns a copy made inside sim::read, because the agent's thread may change the list while
    // the test looks at it.
    static std::vector<sim::HotkeyReg> registered() {
        return sim::read([](const sim::Machine& m) { return m.hotkeys.registered; });
    }
    static std::vector<std::string> sounds() {
        return sim::read([](const sim::Machine& m) { return m.sounds.played; });
    }
    static bool korv_on() { return boost::load().korv.on; }
};

TEST_F(Agent, ToggledByItsHotkeyWithSoundsUnlessMuted) {
    journal([](boost::Store& s) {
        s.korv.hotkey = "ctrl+alt+a";
        s.korv.pick = {"gamebar"};
        s.korv.picked = true;
    });
    start_agent();
    // Waits for the report that the hotkey is registered, since a press before that might reach
    // nobody.
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file() == korv_mode::AgentFile{"ctrl+alt+a", true}; }));
    auto regs = registered();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].modifiers, 0x4003u);  // Ctrl+Alt without repeats
    EXPECT_EQ(regs[0].vk, 0x41u);

    press(3, 0x41);
    ASSERT_TRUE(eventually([] { return korv_on(); }));
    // Waited for separately, because the journal can show the new state before the sound has been
    // played.
    ASSERT_TRUE(eventually([] { return sounds() == Ids{"DeviceConnect"}; }));
    EXPECT_FALSE(boost::load().korv.by_agent);
    EXPECT_EQ(boost::load().korv.did, Ids{"gamebar"});
    press(3, 0x41);
    ASSERT_TRUE(eventually([] { return !korv_on(); }));
    ASSERT_TRUE(eventually([] { return sounds() == Ids{"DeviceConnect", "DeviceDisconnect"}; }));
    // a press of another combination goes nowhere
    press(3, 0x50);
    // Waits until the press has been taken from the queue. Checking sooner would prove nothing, as
    // Korv Mode is off at this point anyway.
    ASSERT_TRUE(eventually([] { return sim::read([](const sim::Machine& m) { return m.hotkeys.pressed.empty(); }); }));
    EXPECT_FALSE(korv_on());

    // Written while the agent runs: the mute setting takes effect without a restart.
    testing_support::write(dir / "app.json", R"({"mute":true,"pc":null})");
    press(3, 0x41);
    ASSERT_TRUE(eventually([] { return korv_on(); }));
    // Three ticks of 50 ms, enough for an unwanted sound to show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(sounds().size(), 2u);

    // a second agent ends at once while this one runs
    auto second = std::async(std::launch::async, [] { korv_mode::run_agent(std::chrono::milliseconds(50)); });
    EXPECT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(ended(std::chrono::milliseconds(0)));
}

TEST_F(Agent, FollowsHotkeyChangesAndReportsAHotkeyHeldElsewhere) {
    // another program of the PC holds Ctrl+Alt+P
    edit([](sim::Machine& m) { m.hotkeys.registered.push_back({0, 1, 7, 3, 0x50}); });
    journal([](boost::Store& s) { s.korv.hotkey = "ctrl+alt+a"; });
    start_agent();
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file() == korv_mode::AgentFile{"ctrl+alt+a", true}; }));
    journal([](boost::Store& s) { s.korv.hotkey = "ctrl+shift+f11"; });
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file() == korv_mode::AgentFile{"ctrl+shift+f11", true}; }));
    auto regs = registered();
    // One belongs to the other program and one to the agent. Had Ctrl+Alt+A been kept after the
    // change, there would be three.
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[1].vk, 0x7Au);
    // 0x4000 for no repeats, plus Ctrl (2) and Shift (4).
    EXPECT_EQ(regs[1].modifiers, 0x4006u);
    journal([](boost::Store& s) { s.korv.hotkey = "ctrl+alt+p"; });
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file() == korv_mode::AgentFile{"ctrl+alt+p", false}; }));
    // The agent gave up Ctrl+Shift+F11 even though the hotkey that was to replace it could not be
    // registered.
    EXPECT_EQ(registered().size(), 1u);  // only the other program's
    auto state = korv_mode::auto_state();
    EXPECT_EQ(state.hotkey_ok, false);
    // automatic mode alone keeps it running with no hotkey; agent.json stays as it was
    journal([](boost::Store& s) {
        s.korv.hotkey.clear();
        s.korv.auto_ = true;
    });
    // Four ticks, so the loop has had time to see the cleared hotkey and would have ended if
    // automatic mode did not count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ended(std::chrono::milliseconds(0)));
    EXPECT_EQ(korv_mode::read_agent_file(), (korv_mode::AgentFile{"ctrl+alt+p", false}));
    journal([](boost::Store& s) { s.korv.auto_ = false; });
    ASSERT_TRUE(ended());
    // an agent that ends at a tick leaves the start value for the settings to remove
}

TEST_F(Agent, SwitchesOnWhenAGameStarts) {
    journal([](boost::Store& s) {
        s.korv.auto_ = true;
        s.korv.pick = {"gamemode"};
        s.korv.picked = true;
    });
    start_agent();
    // A few ticks without a game, to show that automatic mode alone does not switch anything on.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(korv_on());
    edit([](sim::Machine& m) { m.processes.list.push_back({31337, 3104, "cs2.exe", "C:\\Games\\cs2.exe"}); });
    ASSERT_TRUE(eventually([] { return korv_on(); }));
    auto k = boost::load().korv;
    EXPECT_TRUE(k.by_agent);
    EXPECT_EQ(k.did, Ids{"gamemode"});
    EXPECT_TRUE(sounds().empty());  // only the hotkey plays sounds
    // the user switches it off during the game: it stays off
    ASSERT_TRUE(call("korv", {{"on", false}}));
    // Four ticks with cs2.exe still in the process list: the start of a game switches Korv Mode
    // on, not the fact that it is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(korv_on());
}

TEST_F(Agent, StartedWithNeitherDeletesTheStartValueAndEnds) {
    ASSERT_TRUE(korv_mode::autostart(true));
    ASSERT_TRUE(os::reg::get_text(os::reg::Root::hkcu, korv_mode::RUN_KEY, "Korvelin Korv Mode"));
    // Called on the test's own thread, since with neither a hotkey nor automatic mode the loop has
    // no reason to stay.
    korv_mode::run_agent(std::chrono::milliseconds(50));  // returns at once
    EXPECT_FALSE(os::reg::get(os::reg::Root::hkcu, korv_mode::RUN_KEY, "Korvelin Korv Mode"));
    EXPECT_FALSE(korv_mode::agent_running());
    EXPECT_FALSE(std::filesystem::exists(korv_mode::agent_json()));
}

// The Linux program's own --agent mode, sharing this test's simulated PC through the data folder.
TEST_F(Korv, TheProgramsAgentModeRunsOnceAndEndsWhenNoLongerWanted) {
    journal([](boost::Store& s) { s.korv.hotkey = "ctrl+alt+p"; });
    os::proc::Launch agent{boost_testing::program(), {"--agent"}, "open", true};
    // `run` waits for the program to end, so it needs a thread of its own while the test goes on.
    auto first = std::async(std::launch::async, [&] { return os::proc::run(agent, std::chrono::seconds(60), true); });
    ASSERT_TRUE(eventually([] { return korv_mode::read_agent_file() == korv_mode::AgentFile{"ctrl+alt+p", true}; }));
    EXPECT_TRUE(korv_mode::agent_running());
    // The same command line again. It ends by itself with code 0 because the first agent is
    // already running, and that one must still be there afterwards.
    auto second = os::proc::run(agent, std::chrono::seconds(30), true);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->finished);
    EXPECT_EQ(second->code, 0u);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Automatic mode was never on, so without the hotkey the program has no reason left to run.
    journal([](boost::Store& s) { s.korv.hotkey.clear(); });
    auto r = first.get();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(r->code, 0u);
    EXPECT_FALSE(korv_mode::agent_running());
}

}  // namespace
