// The graphics module's access to the driver's settings store, on the simulated driver: sessions closed
// on every path, profiles found by name and by executable, settings read with where they come from,
// profiles made and deleted, and the driver's status codes told as sentences.
#include <gtest/gtest.h>

#include "app/src/games/catalogue.h"
#include "app/src/gpu/driver.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"

using gpu::State;

namespace {

// Gives each test a fresh simulated PC and a fresh driver entry point. Tests change the machine
// with edit, act through gpu:: calls on a session, and look at the saved result with store. The
// entry point is cached for the whole process, so it has to be dropped whenever the machine is
// replaced, or a test would go on with what an earlier one found.
struct GpuDriver : ::testing::Test {
    void SetUp() override { start(sim::default_pc()); }
    void TearDown() override {
        // Sessions are locals of the test body, so they are gone by now and the count must be
        // zero. It is read before the reset, while the test's own machine is still in place.
        EXPECT_EQ(sim::nvdrs_open_sessions(), 0u) << "a session was left open";
        sim::reset();
        gpu::forget_nvapi();
    }
    static void start(sim::Machine m) {
        sim::reset(std::move(m));
        // Comes after the reset, so that the next nvapi() call is made against the new machine.
        gpu::forget_nvapi();
    }
    template <class F>
    static void edit(F&& fn) {
        // Changes the running machine without dropping the cached entry point or closing sessions.
        // That lets a test take functions away or inject failures underneath a session it already
        // holds.
        sim::write(std::forward<F>(fn));
    }
    // A copy of what the driver has stored. Changes made in a session show here only after
    // save_settings.
    static sim::NvDrs store() {
        return sim::read([](const sim::Machine& m) { return m.nvdrs; });
    }
    // The id must be in the catalogue, because the result of find is dereferenced without a check.
    static const games::Game& game(std::string_view id) { return *games::find(id); }
};

TEST_F(GpuDriver, WithoutADriverEveryCallHasItsNoDriverOutcome) {
    // Done before the first nvapi() call of the test, so that call is the one that remembers the
    // missing driver.
    edit([](sim::Machine& m) { m.nvidia.installed = false; });
    EXPECT_EQ(gpu::nvapi(), nullptr);
    EXPECT_FALSE(gpu::session());
    // the entry point is made once: a driver that appears later is not seen by this process
    edit([](sim::Machine& m) { m.nvidia.installed = true; });
    EXPECT_EQ(gpu::nvapi(), nullptr);
    EXPECT_FALSE(gpu::session());
}

TEST_F(GpuDriver, AFailedInitialisationIsNoDriver) {
    // The driver is installed here but its initialisation returns -6; callers get the same null as
    // with no driver at all.
    edit([](sim::Machine& m) { m.nvdrs.fail["init"] = -6; });
    EXPECT_EQ(gpu::nvapi(), nullptr);
    EXPECT_FALSE(gpu::session());
}

TEST_F(GpuDriver, ASessionThatCannotLoadIsClosedAndAbsent) {
    for (auto* fn : {"create", "load"}) {
        // The restart clears the failure injected by the previous pass, so each pass has exactly
        // one failing step.
        start(sim::default_pc());
        edit([&](sim::Machine& m) { m.nvdrs.fail[fn] = -1; });
        EXPECT_FALSE(gpu::session()) << fn;
        // Checked inside the loop because the next start replaces the machine. With "load"
        // failing, a session has already been created and must still be closed.
        EXPECT_EQ(sim::nvdrs_open_sessions(), 0u) << fn;
    }
}

TEST_F(GpuDriver, CallsWithoutTheirFunctionAnswerNoImplementation) {
    // The session and the profile are fetched while all functions exist. The handles below are
    // therefore good, and -3 can only come from the missing functions.
    auto s = gpu::session();
    ASSERT_TRUE(s);
    auto p = gpu::find_profile(*s, "Dota 2");
    ASSERT_TRUE(p);
    edit([](sim::Machine& m) {
        m.nvdrs.missing = {nvdrs::ID_SET_SETTING, nvdrs::ID_SAVE_SETTINGS, nvdrs::ID_FIND_APPLICATION_BY_NAME,
                           nvdrs::ID_DELETE_PROFILE_SETTING, nvdrs::ID_RESTORE_PROFILE_DEFAULT_SETTING};
    });
    // The three setting calls hand back the raw status, while save_settings turns the same -3 into
    // a sentence.
    EXPECT_EQ(gpu::set_setting(*s, *p, 0x1057EB71, 1), -3);
    EXPECT_EQ(gpu::delete_setting(*s, *p, 0x1057EB71), -3);
    EXPECT_EQ(gpu::restore_default(*s, *p, 0x1057EB71), -3);
    EXPECT_EQ(gpu::save_settings(*s).error(), "NVIDIA's driver would not save the settings (error -3).");
    // an old driver without the lookup is not "more than one profile"
    EXPECT_EQ(gpu::game_profiles(*s, game("dota2")).error(),
              "NVIDIA's driver did not answer. Is the NVIDIA driver installed?");
}

TEST_F(GpuDriver, NamesAreCutAfter2047Units) {
    // The buffer has 2048 units: index 2046 is the last character kept and index 2047 the
    // terminating zero, so 3000 letters become 2047.
    auto w = gpu::wide_name(std::string(3000, 'a'));
    EXPECT_EQ(w[2046], 'a');
    EXPECT_EQ(w[2047], 0);
    auto e = gpu::wide_name("Korvelin - Ünï ゲーム");
    EXPECT_EQ(gpu::from_wide(e.data()), "Korvelin - Ünï ゲーム");

    auto s = gpu::session();
    ASSERT_TRUE(s);
    ASSERT_TRUE(gpu::create_profile(*s, std::string(3000, 'x'), {}));
    // Without this save the new profile would exist in the session only and store() would not show
    // it.
    ASSERT_TRUE(gpu::save_settings(*s));
    auto profiles = store().profiles;
    EXPECT_EQ(profiles.back().name, std::string(2047, 'x'));
}

TEST_F(GpuDriver, GameProfilesByExecutable) {
    // The two Vulkan profiles name the same executable in different case, which the lookup treats
    // as one name with two owners. The same goes for cod.exe.
    edit([](sim::Machine& m) {
        m.nvdrs.profiles = {
            {"Rainbow Six Siege", true, {"RainbowSix.exe", "RainbowSix_BE.exe"}, {}},
            {"Vulkan A", false, {"RainbowSix_Vulkan.exe"}, {}},
            {"Vulkan B", false, {"rainbowsix_vulkan.exe"}, {}},
            {"Deadlock both", false, {"deadlock.exe", "project8.exe"}, {}},
            {"COD one", false, {"BlackOps6.exe"}, {}},
            {"COD two", false, {"cod.exe"}, {}},
            {"COD two again", false, {"cod.exe"}, {}},
        };
    });
    auto s = gpu::session();
    ASSERT_TRUE(s);
    // one executable ambiguous, the others found: the profile found, once
    EXPECT_EQ(*gpu::game_profiles(*s, game("r6")), (std::vector<std::string>{"Rainbow Six Siege"}));
    // two executables in one profile: its name once
    EXPECT_EQ(*gpu::game_profiles(*s, game("deadlock")), (std::vector<std::string>{"Deadlock both"}));
    // cod.exe is ambiguous and is passed over; BlackOps6.exe has one owner, which is enough for an
    // answer.
    EXPECT_EQ(*gpu::game_profiles(*s, game("cod")), (std::vector<std::string>{"COD one"}));
    // none of its executables known
    EXPECT_EQ(*gpu::game_profiles(*s, game("valorant")), std::vector<std::string>{});
    // With the first profile gone, only the ambiguous Vulkan executable still matches. That must
    // be an error and not an empty list, which would mean that the driver has no profile for the
    // game.
    edit([](sim::Machine& m) { m.nvdrs.profiles.erase(m.nvdrs.profiles.begin()); });
    // The list was edited after the first session had loaded, so a new session is opened to read
    // it.
    auto fresh = gpu::session();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(gpu::game_profiles(*fresh, game("r6")).error(),
              "NVIDIA's driver has more than one profile that could be Rainbow Six Siege X, so Korvelin leaves it alone.");
}

TEST_F(GpuDriver, WhatAProfileHoldsForASetting) {
    edit([](sim::Machine& m) {
        // Each setting gives the user's value first, then NVIDIA's, and either may be empty. The
        // third one holds 1 over 3 and must read as User(1).
        m.nvdrs.profiles = {{"Dota 2", true, {"dota2.exe"},
                             {{0x007BA09E, std::nullopt, 2u, 0},  // NVIDIA's value
                              {0x0005F543, 2u, std::nullopt, 0},  // the user's
                              {0x10835000, 1u, 3u, 0},            // the user's over NVIDIA's
                              {0x10835002, std::nullopt, std::nullopt, 3}}}};  // a text setting
        m.nvdrs.base.push_back({0x00A879CF, 0x08416747});
    });
    auto s = gpu::session();
    ASSERT_TRUE(s);
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x007BA09E), State::Predef(2));
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x0005F543), State::User(2));
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x10835000), State::User(1));
    // A text setting has no number to record, so it counts as not set.
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x10835002), State::Unset());
    // inherited from the base profile: the driver answers a value, but the profile holds none
    auto p = gpu::find_profile(*s, "dota 2");  // names are matched as the driver matches them
    ASSERT_TRUE(p);
    auto r = gpu::get_setting(*s, *p, 0x00A879CF);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 0x08416747u);
    EXPECT_EQ(r->location, nvdrs::LOCATION_BASE);
    // Told as User or Predef, an inherited value would pass for one the profile itself holds. The
    // location in the driver's answer is what separates the two.
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x00A879CF), State::Unset());
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x1057EB71), State::Unset());  // from the driver's defaults
    EXPECT_EQ(gpu::current_state(*s, "No such profile", 0x0005F543), State::Unset());
    // 390467 is 0x0005F543 in decimal, so only this setting's read fails. It read User(2) above; a
    // failed read now gives Unset, the same as a setting that is absent.
    edit([](sim::Machine& m) { m.nvdrs.fail["get@390467"] = -1; });
    EXPECT_EQ(gpu::current_state(*s, "Dota 2", 0x0005F543), State::Unset());
}

TEST_F(GpuDriver, CreatingAProfile) {
    // the game's second executable already belongs to another profile
    edit([](sim::Machine& m) {
        m.nvdrs.profiles = {{"Apex DX12", false, {"r5apex_dx12.exe"}, {}}};
    });
    // The whole machine is taken as JSON, so the later comparison notices a change anywhere in it.
    auto before = sim::to_json(sim::read([](const sim::Machine& m) { return m; }));
    {
        auto s = gpu::session();
        ASSERT_TRUE(s);
        // One executable that is refused fails the whole call, even though the profile itself
        // could be made.
        auto r = gpu::create_profile(*s, "Korvelin - Apex Legends", game("apex").exes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "NVIDIA's driver would not add the game to its profile (error -167).");
        // The name differs from "Apex DX12" only in case and is still taken.
        EXPECT_EQ(gpu::create_profile(*s, "apex dx12", {}).error(), "NVIDIA's driver would not make the profile (error -164).");
        ASSERT_TRUE(gpu::create_profile(*s, "Korvelin - Dota 2", game("dota2").exes));
        // The session sees its own unsaved profile.
        EXPECT_EQ(*gpu::game_profiles(*s, game("dota2")), (std::vector<std::string>{"Korvelin - Dota 2"}));
        EXPECT_FALSE(gpu::profile_info(*s, *gpu::find_profile(*s, "Korvelin - Dota 2"))->predefined);
    }
    // nothing was saved, so the store is as it was
    EXPECT_EQ(sim::to_json(sim::read([](const sim::Machine& m) { return m; })), before);
    edit([](sim::Machine& m) { m.nvdrs.fail["create_profile"] = -1; });
    auto s = gpu::session();
    ASSERT_TRUE(s);
    EXPECT_EQ(gpu::create_profile(*s, "Another", {}).error(), "NVIDIA's driver would not make the profile (error -1).");
}

TEST_F(GpuDriver, DeletingAProfile) {
    edit([](sim::Machine& m) { m.nvdrs.profiles.push_back({"Korvelin - Valorant", false, {"VALORANT-Win64-Shipping.exe"}, {}}); });
    auto s = gpu::session();
    ASSERT_TRUE(s);
    // A profile that is already gone counts as deleted, so repeating a deletion is not an error.
    EXPECT_TRUE(gpu::delete_profile(*s, "Not there"));
    EXPECT_EQ(gpu::delete_profile(*s, "Dota 2").error(),
              "That is one of NVIDIA's own profiles, so Korvelin will not delete it.");
    ASSERT_TRUE(gpu::delete_profile(*s, "Korvelin - Valorant"));
    EXPECT_FALSE(gpu::find_profile(*s, "Korvelin - Valorant"));
    ASSERT_TRUE(gpu::find_profile(*s, "Dota 2"));
    edit([](sim::Machine& m) { m.nvdrs.fail["delete_profile"] = -8; });
    // The deletion above was never saved, so this session finds the profile again. It has to: for
    // a missing profile delete_profile succeeds, and the injected -8 would not be reached.
    auto t = gpu::session();
    ASSERT_TRUE(t);
    EXPECT_EQ(gpu::delete_profile(*t, "Korvelin - Valorant").error(), "NVIDIA's driver would not delete the profile (error -8).");
}

TEST_F(GpuDriver, StatusSentences) {
    // Status 0 is success. Otherwise the first argument is put after "would not", so it must be a
    // phrase that starts with a verb.
    EXPECT_TRUE(gpu::driver_status("take the setting", 0));
    EXPECT_EQ(gpu::driver_status("take the setting", -160).error(), "NVIDIA's driver would not take the setting (error -160).");
    EXPECT_EQ(gpu::driver_status("put NVIDIA's setting back", -1).error(), "NVIDIA's driver would not put NVIDIA's setting back (error -1).");
}

TEST_F(GpuDriver, TheBaseProfileIsNotTheGlobalOne) {
    edit([](sim::Machine& m) {
        // This profile has no executables and becomes the global one; its 0 is there for the
        // game's profile to inherit.
        m.nvdrs.profiles.push_back({"Quiet evenings", false, {}, {{0x1057EB71, 0u, std::nullopt, 0}}});
        m.nvdrs.global = "Quiet evenings";
    });
    auto s = gpu::session();
    ASSERT_TRUE(s);
    auto base = gpu::base_profile(*s);
    ASSERT_TRUE(base);
    // Making another profile global must not change which one base_profile returns.
    EXPECT_EQ(gpu::profile_info(*s, *base)->name, "Base Profile");
    // a game's profile inherits from the global profile before the base profile
    auto dota = gpu::find_profile(*s, "Dota 2");
    auto r = gpu::get_setting(*s, *dota, 0x1057EB71);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->location, nvdrs::LOCATION_GLOBAL);
}

}  // namespace
