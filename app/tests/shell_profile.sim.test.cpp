// Boost profiles and undo everything on the simulated PC: its registry, power plans and NVIDIA driver
// in a file that the elevated workers (the Linux program started with --boost-admin and --gpu-admin)
// change as well, and the games' settings files on its drives. A profile applied and everything undone
// leaves all of it as it was; a damaged or hostile profile changes nothing; undo everything says what
// it could not put back and keeps it recorded; a program stopped half-way through a profile loses no
// record of what it had changed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/src/boost/journal.h"
#include "app/src/core/elevated.h"
#include "app/src/games/catalogue.h"
#include "app/src/games/games.h"
#include "app/src/gpu/change.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/settings.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/shell/profile.h"
#include "app/src/shell/profile_plan.h"
#include "app/src/shell/undo.h"
#include "app/tests/support/call.h"
#include "app/tests/support_boost.h"
#include "app/tests/support_games.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/sim/games_pc.h"
#include "platform/sim/tools.h"
#include "platform/tests/support/testing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::call;
using Ids = std::vector<std::string>;

const std::string declined = "Nothing was changed, because Windows did not get permission.";

// Boosts at levels (the NVIDIA driver's own settings through the worker among them), two games, and
// Korv Mode's picks with the automatic switch and the hotkey as this PC has them.
const std::string full_profile = R"({
  "app": "korvelin", "v": 1,
  "boosts": [
    {"id": "power", "level": 2},
    {"id": "nvidia", "level": 3},
    {"id": "background", "level": 2},
    {"id": "mouse", "level": 1},
    {"id": "extras", "level": 1}
  ],
  "korv": {"pick": ["narvo", "background"], "auto": false, "hotkey": ""},
  "games": [{"id": "cs2", "level": 2}, {"id": "rocketleague", "level": 1}]
})";

struct ProfilePc : boost_testing::SimPc {
    fs::path drive = dir / "drive";
    fs::path user = drive / "Users" / "Player";
    fs::path documents = user / "Documents";
    fs::path fake_agent = dir / "bin" / "Korvelin.exe";
    testing_support::ScopedEnv local_env{"LOCALAPPDATA", (user / "AppData" / "Local").string()};
    testing_support::ScopedEnv roaming_env{"APPDATA", (user / "AppData" / "Roaming").string()};
    testing_support::ScopedEnv profile_env{"USERPROFILE", user.string()};

    void SetUp() override {
        SimPc::SetUp();
        sim::furnish_games(machine());
        core::elevated::set_exe(boost_testing::program());
        gpu::forget_nvapi();
        (void)gpu::take_note();
        // the agent that Korv Mode's settings would start: an imitation that only notes it was started
        sim::add_tool("Korvelin.exe", [](const os::proc::Launch&) { return 0u; });
        korv_mode::set_program(fake_agent);
    }
    void TearDown() override {
        korv_mode::set_program(std::nullopt);
        sim::remove_tool("Korvelin.exe");
        core::elevated::set_exe(std::nullopt);
        gpu::forget_nvapi();
        SimPc::TearDown();
    }

    // Everything a change could touch: the machine's settings (registry, power plans, the NVIDIA
    // driver's profiles), every file on its two drives, and what the two journals record.
    std::string everything(const sim::Machine& before) const {
        std::string out = settings(machine(), before);
        for (auto* d : {"drive", "drive-D"})
            for (auto& [name, bytes] : games_testing::GamesPc::tree(dir / d)) out += "\n" + name + ": " + bytes;
        // Korv Mode's picks and automatic settings are the user's choices, not changes of the PC
        auto j = boost::load();
        boost::Store changes{j.boosts, {}};
        changes.korv.on = j.korv.on;
        changes.korv.did = j.korv.did;
        out += "\n" + boost::journal_text(changes) + "\n" + gpu::journal_text(gpu::load());
        return out;
    }
    std::string everything() const { return everything(machine()); }

    // "" when the two texts are equal, else the lines between their common start and end (a readable
    // failure for texts of thousands of lines).
    static std::string changed(const std::string& now, const std::string& was) {
        if (now == was) return "";
        auto lines = [](const std::string& t) {
            std::vector<std::string> out;
            for (std::size_t at = 0; at <= t.size();) {
                auto end = std::min(t.find('\n', at), t.size());
                out.push_back(t.substr(at, end - at));
                at = end + 1;
            }
            return out;
        };
        auto a = lines(now), b = lines(was);
        std::size_t head = 0, tail = 0;
        while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
        while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
        std::string out = "now:\n";
        for (std::size_t i = head; i < a.size() - tail && i < head + 30; ++i) out += "  " + a[i] + "\n";
        out += "was:\n";
        for (std::size_t i = head; i < b.size() - tail && i < head + 30; ++i) out += "  " + b[i] + "\n";
        return out;
    }

    // A game's NVIDIA profile turned on as the graphics page does for a game the driver has no profile
    // for: a profile of the program's own, with the game's settings and a frame cap.
    static void driver_profile_on(std::string_view id) {
        auto* g = games::find(id);
        auto wanted = gpu::game_settings(g->reflex, gpu::vsync_on, 141);
        gpu::StatePairs orig;
        for (auto& [setting, value] : wanted) orig.emplace_back(setting, gpu::State::Unset());
        auto own = gpu::own_profile(g->name);
        auto r = gpu::change(id, gpu::Rec{{gpu::Prof{own, true, orig}}, gpu::vsync_on, 141, boost::now_secs()},
                             {gpu::Op{gpu::Op::Set{std::string(id), own, true, wanted, {}}}});
        ASSERT_TRUE(r) << r.error();
    }
    static void decline(bool no) {
        edit([&](sim::Machine& m) { m.shell.decline_elevation = no; });
    }
    static void running(const char* exe) {
        edit([&](sim::Machine& m) { m.processes.list.push_back({4242, 4, exe, ""}); });
    }
    static void games_closed() {
        edit([](sim::Machine& m) { std::erase_if(m.processes.list, [](const sim::Proc& p) { return p.pid == 4242; }); });
    }
    static std::size_t agents_started() {
        std::size_t n = 0;
        for (auto& l : machine().shell.launched) n += l.args == Ids{"--agent"};
        return n;
    }
    static std::string text_of(const cmd::Answer& a) { return a ? a->get<std::string>() : "error: " + a.error(); }
    static std::string error_of(const cmd::Answer& a) { return a ? "answered: " + a->dump() : a.error(); }
    static std::string apply(const std::string& text) { return text_of(call("profile_apply", {{"text", text}})); }
};

TEST_F(ProfilePc, ApplyingAProfileThenUndoingEverythingLeavesThePcAsItWas) {
    auto before = machine();
    auto start = everything();
    driver_profile_on("valorant");
    driver_profile_on("halo");

    // the plan shows every entry as new, and checking changes nothing
    auto after_gpu = everything(before);
    auto check = call("profile_check", {{"text", full_profile}});
    ASSERT_TRUE(check) << check.error();
    std::vector<std::string> states;
    for (auto& it : (*check)["items"]) states.push_back(it["id"].get<std::string>() + " " + it["state"].get<std::string>());
    EXPECT_EQ(states, (Ids{"power new", "nvidia new", "background new", "mouse new", "extras new", "cs2 new",
                           "rocketleague new"}));
    EXPECT_EQ((*check)["items"][1]["level_name"], "Max");
    EXPECT_EQ((*check)["items"][1]["admin"], true);
    EXPECT_EQ((*check)["korv"].get<Ids>(), (Ids{"Narvo", "Background apps off"}));
    EXPECT_EQ(changed(everything(before), after_gpu), "");

    EXPECT_EQ(apply(full_profile), "Done. 7 changes turned on, and each one can be put back.");
    auto j = boost::load();
    EXPECT_EQ(j.boosts.size(), 5u);
    EXPECT_EQ(j.boosts["power"].level, 2);
    EXPECT_EQ(j.boosts["nvidia"].level, 3);
    EXPECT_EQ(j.boosts["background"].level, 2);
    EXPECT_EQ(j.korv.pick, (Ids{"narvo", "background"}));
    EXPECT_TRUE(j.korv.picked);
    EXPECT_EQ(games::applied(), (Ids{"cs2", "rocketleague"}));
    EXPECT_EQ(games::state("cs2").level, 2);
    EXPECT_NE(changed(everything(before), after_gpu), "");
    EXPECT_EQ(agents_started(), 0u);  // the automatic switch and the hotkey stay as they were

    // what is on now exports as the same profile
    auto exported = shell::parse_profile(text_of(call("profile_export")));
    ASSERT_TRUE(exported) << exported.error();
    auto asked = shell::parse_profile(full_profile);
    std::sort(asked->boosts.begin(), asked->boosts.end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(*exported, *asked);

    // applying it again changes nothing more
    EXPECT_EQ(apply(full_profile), "Nothing new to turn on. Your Korv Mode picks are saved.");

    EXPECT_EQ(text_of(call("undo_all")), "Done. 9 changes put back exactly as they were.");
    EXPECT_EQ(changed(everything(before), start), "");
    EXPECT_EQ(boost::load().korv.on, false);
    EXPECT_EQ(text_of(call("undo_all")), "Nothing to undo. Your PC is all your own settings.");
}

TEST_F(ProfilePc, ADamagedOrHostileProfileChangesNothing) {
    ASSERT_FALSE(boost::save(boost::Store{}));
    // Escape from Tarkov is not installed on this PC
    fs::remove_all(user / "AppData" / "Roaming" / "Battlestate Games");
    auto before = machine();
    auto start = everything();
    std::string big(10 * 1024 * 1024, ' ');
    big.replace(0, full_profile.size(), full_profile);
    std::string deep = R"({"app": "korvelin", "v": 1, "boosts": )" + std::string(16000, '[') + std::string(16000, ']') + "}";
    struct Case {
        const char* what;
        std::string text;
        std::string check;  // profile_check's error, or "" when it plans
        std::string apply;  // profile_apply's error, or its answer
    };
    const std::string not_profile(shell::text_not_profile);
    const Case cases[] = {
        {"truncated", full_profile.substr(0, full_profile.size() / 2), not_profile, "error: " + not_profile},
        {"10 MB", big, "That profile is too big.", "error: That profile is too big."},
        {"deep nesting", deep, not_profile, "error: " + not_profile},
        {"duplicate keys", R"({"app": "korvelin", "v": 1, "games": [{"id": "cs2", "id": "bf6", "level": 1}]})", not_profile,
         "error: " + not_profile},
        {"an unknown boost", R"({"app": "korvelin", "v": 1, "boosts": [{"id": "mouse", "level": 1}, {"id": "overclock", "level": 1}]})",
         "That profile has a Boost this Korvelin does not know (overclock).",
         "error: That profile has a Boost this Korvelin does not know (overclock)."},
        {"an unknown game", R"({"app": "korvelin", "v": 1, "games": [{"id": "cs2", "level": 1}, {"id": "../../x", "level": 1}]})",
         "That profile has a game this Korvelin does not know (x).",
         "error: That profile has a game this Korvelin does not know (x)."},
        {"a level out of range", R"({"app": "korvelin", "v": 1, "boosts": [{"id": "mouse", "level": 1}, {"id": "nvidia", "level": 4}]})",
         "That profile has a level that does not exist for NVIDIA profile for games.",
         "error: That profile has a level that does not exist for NVIDIA profile for games."},
        {"a game level out of range", R"({"app": "korvelin", "v": 1, "games": [{"id": "cs2", "level": 7}]})",
         "That profile has a game level that does not exist.", "error: That profile has a game level that does not exist."},
        {"from a newer Korvelin", R"({"app": "korvelin", "v": 2, "boosts": [{"id": "mouse", "level": 1}], "gpu": {"cap": 141}})",
         "That profile comes from a newer Korvelin. Update Korvelin first.",
         "error: That profile comes from a newer Korvelin. Update Korvelin first."},
        {"a game that is not installed", R"({"app": "korvelin", "v": 1, "games": [{"id": "tarkov", "level": 2}]})", "",
         "Nothing new to turn on. Your Korv Mode picks are saved."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto check = call("profile_check", {{"text", c.text}});
        if (c.check.empty()) {
            ASSERT_TRUE(check) << check.error();
            EXPECT_EQ((*check)["items"][0]["state"], "skip");
            EXPECT_EQ((*check)["items"][0]["why"], "Not found on this PC.");
        } else {
            EXPECT_EQ(error_of(check), c.check);
        }
        EXPECT_EQ(apply(c.text), c.apply);
        EXPECT_EQ(changed(everything(before), start), "");
    }

    // a machine-wide boost while the elevation prompt is declined
    decline(true);
    EXPECT_EQ(apply(R"({"app": "korvelin", "v": 1, "boosts": [{"id": "nvidia", "level": 2}, {"id": "msi", "level": 1}]})"),
              "error: Nothing new to turn on. Your Korv Mode picks are saved. Not turned on: NVIDIA profile for games and "
              "Graphics card MSI mode. " + declined);
    decline(false);
    EXPECT_EQ(changed(everything(before), start), "");
}

TEST_F(ProfilePc, WhatAProfileChangesAndWhatItLeavesAlone) {
    // on at level 1 while the profile asks for 2: planned as a change, and changed
    ASSERT_TRUE(boost::apply_ids({"power", "mouse"}, {}, 1));
    const std::string text = R"({"app": "korvelin", "v": 1, "boosts": [{"id": "power", "level": 2}, {"id": "mouse", "level": 1}]})";
    auto check = call("profile_check", {{"text", text}});
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ((*check)["items"][0]["state"], "change");
    EXPECT_EQ((*check)["items"][0]["why"], "On now at level 1.");
    EXPECT_EQ((*check)["items"][1]["state"], "same");
    EXPECT_EQ((*check)["items"][1]["why"], "Already on.");
    EXPECT_EQ(apply(text), "Done. 1 change turned on, and each one can be put back.");
    EXPECT_EQ(boost::load().boosts["power"].level, 2);

    // everything already as asked: nothing changes, and the picks are left alone without a korv section
    auto picks_before = boost::load().korv;
    auto journal = boost::journal_text(boost::load());
    EXPECT_EQ(apply(text), "Nothing new to turn on. Your Korv Mode picks are saved.");
    EXPECT_EQ(boost::journal_text(boost::load()), journal);
    EXPECT_EQ(boost::load().korv, picks_before);

    // the automatic switch and the hotkey are those of the profile: without them, both go off
    ASSERT_TRUE(korv_mode::set_auto(true, "ctrl+alt+p"));
    ASSERT_TRUE(sim::find(machine(), "HKCU\\" + std::string(korv_mode::RUN_KEY), korv_mode::RUN_VALUE));
    EXPECT_EQ(apply(text), "Nothing new to turn on. Your Korv Mode picks are saved.");
    EXPECT_FALSE(boost::load().korv.auto_);
    EXPECT_EQ(boost::load().korv.hotkey, "");
    EXPECT_FALSE(sim::find(machine(), "HKCU\\" + std::string(korv_mode::RUN_KEY), korv_mode::RUN_VALUE));
    EXPECT_EQ(apply(R"({"app": "korvelin", "v": 1, "korv": {"auto": true, "hotkey": "ctrl+shift+f11"}})"),
              "Nothing new to turn on. Your Korv Mode picks are saved.");
    EXPECT_TRUE(boost::load().korv.auto_);
    EXPECT_EQ(boost::load().korv.hotkey, "ctrl+shift+f11");
    EXPECT_EQ(agents_started(), 2u);

    // startup apps named by the profile: only those are switched off, and they are never exported
    auto startup = R"({"app": "korvelin", "v": 1, "boosts": [{"id": "startup", "level": 1, "pick": ["Steam"]}]})";
    EXPECT_EQ(apply(startup), "Done. 1 change turned on, and each one can be put back.");
    auto orig = boost::load().boosts["startup"].orig;
    ASSERT_EQ(orig.size(), 1u);
    EXPECT_EQ(orig[0].name, "Steam");
    auto exported = shell::parse_profile(shell::export_profile());
    ASSERT_TRUE(exported);
    auto entry = std::find_if(exported->boosts.begin(), exported->boosts.end(), [](auto& b) { return b.id == "startup"; });
    ASSERT_NE(entry, exported->boosts.end());
    EXPECT_TRUE(entry->pick.empty());
}

TEST_F(ProfilePc, AFailurePartWaySaysWhatWasDoneAndKeepsItRecorded) {
    auto before = machine();
    auto start = everything();
    // a game that is open is skipped by the plan; one that starts after the plan fails in the engine
    running("cs2.exe");
    const std::string text = R"({"app": "korvelin", "v": 1,
        "boosts": [{"id": "mouse", "level": 1}, {"id": "extras", "level": 1}, {"id": "nvidia", "level": 1}],
        "games": [{"id": "cs2", "level": 1}, {"id": "rocketleague", "level": 2}]})";
    auto check = call("profile_check", {{"text", text}});
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ((*check)["items"][3]["state"], "skip");
    EXPECT_EQ((*check)["items"][3]["why"], "The game is open. Close it, then import again.");

    // the machine-wide boost declined: the others are on, recorded, and counted
    decline(true);
    EXPECT_EQ(apply(text), "error: Done. 3 changes turned on, and each one can be put back. Not turned on: NVIDIA "
                           "profile for games. " + declined);
    EXPECT_EQ(boost::load().boosts.size(), 2u);
    EXPECT_EQ(games::applied(), Ids{"rocketleague"});

    // undo everything with the worker declined: the boost journal is still true, nothing was lost
    decline(false);
    ASSERT_TRUE(boost::apply_ids({"nvidia"}, {}, 2));
    driver_profile_on("valorant");
    auto gpu_on = gpu::load();
    decline(true);
    auto failed = call("undo_all");
    EXPECT_EQ(error_of(failed), "Not put back: NVIDIA profile for games. " + declined +
                                    " The NVIDIA profiles of Valorant were not put back. " + declined);
    auto left = boost::load();
    EXPECT_EQ(left.boosts.size(), 1u);
    EXPECT_TRUE(left.boosts.count("nvidia"));
    EXPECT_FALSE(left.korv.on);
    EXPECT_EQ(gpu::load(), gpu_on);
    EXPECT_TRUE(games::applied().empty());

    // a game that runs cannot be put back; the rest is, and it stays lowered for a later try
    decline(false);
    ASSERT_TRUE(games::apply("rocketleague", 1));
    running("RocketLeague.exe");
    EXPECT_EQ(error_of(call("undo_all")), "Close Rocket League first, then put your settings back.");
    EXPECT_TRUE(boost::load().boosts.empty());
    EXPECT_TRUE(gpu::load().games.empty());
    EXPECT_EQ(games::applied(), Ids{"rocketleague"});
    games_closed();
    EXPECT_EQ(text_of(call("undo_all")), "Done. 1 change put back exactly as it was.");
    EXPECT_EQ(changed(everything(before), start), "");
}

TEST_F(ProfilePc, TheSavedFileInDocuments) {
    auto path = documents / "Korvelin" / "korvelin-profile.json";
    EXPECT_EQ(error_of(call("profile_read")), "There is no saved profile at " + path.string() + " yet.");

    // on a fresh PC: nothing on, Korv Mode's default picks
    const std::string minimal =
        "{\n  \"app\": \"korvelin\",\n  \"v\": 1,\n  \"boosts\": [],\n  \"korv\": {\n    \"pick\": [\n      \"narvo\",\n"
        "      \"power\",\n      \"gamemode\",\n      \"gamebar\",\n      \"background\"\n    ],\n    \"auto\": false,\n"
        "    \"hotkey\": \"\"\n  },\n  \"games\": []\n}";
    EXPECT_EQ(text_of(call("profile_export")), minimal);
    EXPECT_EQ(text_of(call("profile_save")), path.string());
    EXPECT_EQ(text_of(call("profile_read")), minimal);

    // saved again: replaced, the same path
    ASSERT_TRUE(boost::apply_ids({"mouse"}, {}, std::nullopt));
    ASSERT_TRUE(games::apply("valorant", 2));
    EXPECT_EQ(text_of(call("profile_save")), path.string());
    auto saved = text_of(call("profile_read"));
    EXPECT_EQ(saved, shell::export_profile());
    EXPECT_NE(saved.find("\"valorant\",\n      \"level\": 2"), std::string::npos) << saved;

    // a file there that is no profile is kept aside before the new one replaces it
    testing_support::write(path, "my notes, not a profile");
    EXPECT_EQ(text_of(call("profile_save")), path.string());
    int kept = 0;
    for (auto& e : fs::directory_iterator(path.parent_path()))
        if (e.path().filename().string().starts_with("korvelin-profile.json.bad-")) {
            ++kept;
            EXPECT_EQ(*os::read_file(e.path()), "my notes, not a profile");
        }
    EXPECT_EQ(kept, 1);

    // what cannot be read
    testing_support::write(path, std::string(40000, ' '));
    EXPECT_EQ(error_of(call("profile_read")), "That profile is too big.");
    testing_support::write(path, "{\"app\": \"korvelin\xFF\"}");
    EXPECT_EQ(error_of(call("profile_read")), "The saved profile at " + path.string() + " is not text Korvelin can read.");

    // Windows does not say where Documents is
    edit([](sim::Machine& m) { m.folders.erase("documents"); });
    EXPECT_EQ(error_of(call("profile_read")), "Windows did not say where your Documents folder is.");
    EXPECT_EQ(error_of(call("profile_save")), "Windows did not say where your Documents folder is.");

    // a folder where Korvelin's folder should be
    edit([&](sim::Machine& m) { m.folders["documents"] = "Users/Player/Documents"; });
    fs::remove_all(path.parent_path());
    testing_support::write(path.parent_path(), "a file");
    auto r = call("profile_save");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error"), std::string::npos) << r.error();
}

TEST_F(ProfilePc, ExportKeepsLevelsWithinTheirRange) {
    auto s = boost::load();
    s.boosts["power"].level = 9;
    s.boosts["nvidia"].level = 0;
    s.boosts["mouse"].level = 3;
    s.boosts["turbo"].level = 1;  // from another version: not exported
    s.korv.picked = true;
    s.korv.pick = {"gamebar"};
    s.korv.hotkey = "ctrl+alt+p";
    ASSERT_FALSE(boost::save(s));
    auto p = shell::current_profile();
    EXPECT_EQ(p.boosts, (std::vector<shell::PBoost>{{"mouse", 1, {}}, {"nvidia", 1, {}}, {"power", 2, {}}}));
    EXPECT_EQ(p.korv, (shell::PKorv{{"gamebar"}, false, "ctrl+alt+p"}));
}

TEST_F(ProfilePc, TheCommandsTakeTheirArgumentAsText) {
    auto r = call("profile_check", {{"text", 5}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("invalid args `text` for command `profile_check`: ", 0), 0u) << r.error();
    EXPECT_EQ(error_of(call("profile_apply")).rfind("invalid args `text` for command `profile_apply`: ", 0), 0u);
}

// The child of the crash test: KORVELIN_TEST_PROFILE_CRASH names a file with a profile text, which it
// applies on the machine of its data folder (it is killed before it ends). It runs as a test
// environment, before any test.
struct ApplyChild : ::testing::Environment {
    void SetUp() override {
        auto file = os::env("KORVELIN_TEST_PROFILE_CRASH");
        if (!file) return;
        sim::attach(config::dir() / "sim-machine.json");
        boost::set_admin_exe(boost_testing::program());
        core::elevated::set_exe(boost_testing::program());
        (void)shell::apply_profile(*os::read_file(*file));
        std::_Exit(0);
    }
};
[[maybe_unused]] auto* const apply_child = ::testing::AddGlobalTestEnvironment(new ApplyChild);

TEST_F(ProfilePc, AProgramStoppedPartWayThroughAProfileLosesNothing) {
    auto before = machine();
    auto start = everything();
    testing_support::write(dir / "profile.txt", full_profile);
    pid_t child = 0;
    {
        // the games wait for their lock, which this test holds: the program is stopped once its boosts are on
        games::Lock games_lock;
        testing_support::ScopedEnv crash("KORVELIN_TEST_PROFILE_CRASH", (dir / "profile.txt").string());
        auto exe = os::exe_path().string();
        char* argv[] = {exe.data(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&child, exe.c_str(), &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(spawned, 0);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (boost::load().boosts.size() < 5 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // now waiting for the games' lock
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    // read back from the files alone, as a program started afresh reads them
    EXPECT_EQ(boost::load().boosts.size(), 5u);
    EXPECT_TRUE(games::applied().empty());
    EXPECT_NE(changed(everything(before), start), "");
    EXPECT_EQ(text_of(call("undo_all")), "Done. 5 changes put back exactly as they were.");
    EXPECT_EQ(changed(everything(before), start), "");
}

}  // namespace
