// The elevated NVIDIA worker on the simulated driver: what its safety check refuses (each refusal
// leaving the driver as it was), what it lets through, and how it carries a list out.
#include <gtest/gtest.h>

#include "app/src/gpu/driver.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/settings.h"
#include "app/src/gpu/worker.h"
#include "platform/os/hex.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"
#include "platform/tests/support/testing.h"

using gpu::Op;
using gpu::State;

namespace {

using Set = Op::Set;

// create comes last here although it is the third field of Set, so calls for an existing profile
// with nothing to put back can leave out both final arguments.
Op set(std::string game, std::string profile, gpu::Pairs pairs, gpu::StatePairs restore = {}, bool create = false) {
    return Op{Set{std::move(game), std::move(profile), create, std::move(pairs), std::move(restore)}};
}
Op del(std::string game, std::string profile) { return Op{Op::Delete{std::move(game), std::move(profile)}}; }

// Gives each test a fresh simulated PC and its own data folder. data takes its value from dir, and
// members are built in the order they are declared, so dir has to stay first. Unless a test writes
// a journal there, its lists are judged by the safety check alone.
struct GpuWorker : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};

    void SetUp() override {
        sim::reset(sim::default_pc());
        gpu::forget_nvapi();
    }
    void TearDown() override {
        // No run may leave a driver session open, whether it was done, refused or failed. This has
        // to be checked before the reset, which replaces the machine being asked about.
        EXPECT_EQ(sim::nvdrs_open_sessions(), 0u);
        sim::reset();
        gpu::forget_nvapi();
    }
    // Writes the whole simulated machine as JSON, not only the driver's settings, so comparing two
    // of these strings finds any change the JSON shows.
    static std::string driver() {
        return sim::read([](const sim::Machine& m) { return sim::to_json(m); });
    }
    static sim::NvDrs store() {
        return sim::read([](const sim::Machine& m) { return m.nvdrs; });
    }
    template <class F>
    static void edit(F&& fn) {
        sim::write(std::forward<F>(fn));
    }
    // Takes a request through the worker's own entry, as JSON and then hex, so the reader runs
    // before the safety check. The result is the worker's exit code.
    static std::uint32_t run(const std::vector<Op>& ops) { return gpu::admin(os::hex(gpu::request_json(ops))); }
    static const sim::DrsProfile* profile(const sim::NvDrs& d, std::string_view name) {
        for (auto& p : d.profiles)
            if (p.name == name) return &p;
        return nullptr;
    }
    // No value can mean a missing profile, a setting it does not hold or a setting without a user
    // value, so a test that must tell these apart has to look at the profile itself.
    static std::optional<std::uint32_t> user(const sim::NvDrs& d, std::string_view name, std::uint32_t id) {
        if (auto* p = profile(d, name))
            for (auto& s : p->settings)
                if (s.id == id) return s.user;
        return std::nullopt;
    }
};

const gpu::Pairs reflex_wanted = gpu::game_settings(true, gpu::vsync_on, 141);
const gpu::Pairs other_wanted = gpu::game_settings(false, gpu::vsync_off, std::nullopt);

TEST_F(GpuWorker, RefusalsLeaveTheDriverAsItWas) {
    std::vector<Op> too_many(89, set("dota2", "Dota 2", {{gpu::power_mode, 1}}));
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    // Limits are tested one step outside here and at the edge in the next test: 89 operations
    // against 88, caps of 19 and 1001 against 20 and 1000. In the last case the valid dota2
    // operation comes first in the list and must still leave no trace.
    const Case cases[] = {
        {"an empty list", {}},
        {"89 operations", too_many},
        {"a game not in the catalogue", {set("minecraft", "Minecraft", {{gpu::power_mode, 1}})}},
        {"a new profile under another name", {set("valorant", "My Valorant", reflex_wanted, {}, true)}},
        {"a new profile under the name of an existing one", {set("cs2", "Counter-strike 2", reflex_wanted, {}, true)}},
        {"a profile that does not hold the game", {set("cs2", "Dota 2", reflex_wanted)}},
        {"deleting a profile that is not the program's", {del("cs2", "Counter-strike 2")}},
        {"ultra low latency mode for a Reflex game", {set("cs2", "Counter-strike 2", {{gpu::low_latency, 2}})}},
        {"a Reflex game's low latency for another game", {set("dota2", "Dota 2", {{gpu::low_latency, 0}})}},
        {"a cap of 19", {set("cs2", "Counter-strike 2", {{gpu::max_fps, 19}})}},
        {"a cap of 1001", {set("cs2", "Counter-strike 2", {{gpu::max_fps, 1001}})}},
        {"a VSync value other than on and off", {set("cs2", "Counter-strike 2", {{gpu::vsync, 1}})}},
        {"maximum performance off", {set("cs2", "Counter-strike 2", {{gpu::power_mode, 0}})}},
        {"a setting the program never sets", {set("cs2", "Counter-strike 2", {{0x20C1221E, 1}})}},
        {"putting back a setting the program never sets", {set("cs2", "Counter-strike 2", {}, {{0x00AC8497, State::Unset()}})}},
        {"a setting both set and put back", {set("cs2", "Counter-strike 2", {{gpu::power_mode, 1}}, {{gpu::power_mode, State::Unset()}})}},
        {"a setting set twice", {set("cs2", "Counter-strike 2", {{gpu::max_fps, 60}, {gpu::max_fps, 70}})}},
        {"a setting put back twice", {set("cs2", "Counter-strike 2", {}, {{gpu::max_fps, State::Unset()}, {gpu::max_fps, State::User(1)}})}},
        {"nothing to set or put back", {set("cs2", "Counter-strike 2", {})}},
        {"seven settings", {set("dota2", "Dota 2", {{gpu::power_mode, 1}, {gpu::prerendered, 1}, {gpu::ultra_low_latency, 1},
                                                    {gpu::low_latency, 2}, {gpu::vsync, gpu::vsync_on}, {gpu::max_fps, 60},
                                                    {gpu::max_fps, 61}})}},
        {"a good operation after a bad one",
         {set("dota2", "Dota 2", other_wanted), set("cs2", "Counter-strike 2", {{gpu::low_latency, 2}})}},
    };
    auto before = driver();
    for (auto& c : cases) {
        EXPECT_EQ(run(c.ops), gpu::exit_refused) << c.what;
        EXPECT_EQ(driver(), before) << c.what;
    }
}

TEST_F(GpuWorker, WhatThePlanningProducesPasses) {
    std::vector<Op> many(88, set("dota2", "Dota 2", {{gpu::power_mode, 1}}));
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"a Reflex game on its driver profile", {set("cs2", "Counter-strike 2", reflex_wanted)}},
        {"another game on its driver profile", {set("dota2", "Dota 2", other_wanted)}},
        {"a Reflex game on a new profile", {set("valorant", "Korvelin - Valorant", reflex_wanted, {}, true)}},
        {"caps of 20 and 1000", {set("cs2", "Counter-strike 2", {{gpu::max_fps, 20}}), set("lol", "My League", {{gpu::max_fps, 1000}})}},
        {"any state put back", {set("dota2", "Dota 2", {}, {{gpu::power_mode, State::User(5)}, {gpu::max_fps, State::Unset()}})}},
        {"88 operations", many},
    };
    for (auto& c : cases) {
        // Accepted lists really change the driver, so each case starts from a fresh machine;
        // otherwise an earlier one could decide how a later one ends.
        sim::reset(sim::default_pc());
        EXPECT_EQ(run(c.ops), gpu::exit_done) << c.what;
    }
}

TEST_F(GpuWorker, CarriesOutEveryKindOfOperation) {
    edit([](sim::Machine& m) {
        m.nvdrs.profiles.push_back({"Korvelin - Halo Infinite", false, {"HaloInfinite.exe"}, {{gpu::power_mode, 1u, std::nullopt, 0}}});
        // The reference is taken after the push_back above, which may move the profiles in memory
        // and leave an older reference dangling. The checks by name below rely on index 2 being
        // the Dota 2 profile.
        auto& dota = m.nvdrs.profiles[2];
        dota.settings.push_back({gpu::prerendered, 1u, 3u, 0});  // the program's 1 over NVIDIA's 3
        dota.settings.push_back({gpu::max_fps, 141u, std::nullopt, 0});
    });
    // For Dota 2, Predef(3) takes the program's own value away so that NVIDIA's 3 applies again,
    // while User(60) writes 60 over the 141. The Halo profile was added above so that there is
    // something to delete; the Rust one is absent, and deleting it still counts as done.
    std::vector<Op> ops = {
        set("valorant", "Korvelin - Valorant", reflex_wanted, {}, true),
        set("dota2", "Dota 2", {{gpu::power_mode, 1}},
            {{gpu::prerendered, State::Predef(3)}, {gpu::max_fps, State::User(60)}, {gpu::vsync, State::Unset()}}),
        del("halo", "Korvelin - Halo Infinite"),
        del("rust", "Korvelin - Rust"),  // already gone
    };
    ASSERT_EQ(run(ops), gpu::exit_done);
    auto d = store();
    auto* val = profile(d, "Korvelin - Valorant");
    ASSERT_TRUE(val);
    EXPECT_EQ(val->apps, (std::vector<std::string>{"VALORANT-Win64-Shipping.exe"}));
    EXPECT_EQ(user(d, "Korvelin - Valorant", gpu::max_fps), 141u);
    EXPECT_EQ(user(d, "Dota 2", gpu::power_mode), 1u);
    EXPECT_EQ(user(d, "Dota 2", gpu::prerendered), std::nullopt);  // NVIDIA's 3 again
    EXPECT_EQ(user(d, "Dota 2", gpu::max_fps), 60u);
    EXPECT_FALSE(profile(d, "Korvelin - Halo Infinite"));
}

TEST_F(GpuWorker, PuttingBackWhatIsAlreadyBackSucceeds) {
    auto before = driver();
    // "Unset" of a setting the profile does not hold, and everything on a profile the user deleted
    EXPECT_EQ(run({set("dota2", "Dota 2", {}, {{gpu::max_fps, State::Unset()}}),
                   set("apex", "Apex Renamed Away", {}, {{gpu::max_fps, State::Unset()}, {gpu::vsync, State::User(1)}})}),
              gpu::exit_done);
    EXPECT_EQ(driver(), before);
    // a profile that is gone cannot be given new values
    EXPECT_EQ(run({set("apex", "Apex Renamed Away", {{gpu::max_fps, 60}})}), gpu::exit_refused);
}

TEST_F(GpuWorker, AFailingDriverCallSavesNothing) {
    std::vector<Op> ops = {set("dota2", "Dota 2", other_wanted), set("cs2", "Counter-strike 2", reflex_wanted),
                           set("lol", "My League", {{gpu::max_fps, 60}})};
    struct Case {
        const char* fail;
        std::int32_t status;
    };
    // The first operation has no cap, so it has already been set when the call for 277041154
    // fails, and it must not remain. A profile search that fails with a driver status ends as
    // exit_driver, not as a refusal.
    const Case cases[] = {
        {"set@277041154", -1},  // the third operation's cap
        {"save", -1},
        {"find_profile@My League", -163},
        {"create_app", -167},
    };
    auto before = driver();
    for (auto& c : cases) {
        edit([&](sim::Machine& m) { m.nvdrs.fail = {{c.fail, c.status}}; });
        auto with = ops;
        // create_app is reached only when a new profile is made, so this failure needs one more
        // operation.
        if (std::string_view(c.fail) == "create_app") with.push_back(set("valorant", "Korvelin - Valorant", reflex_wanted, {}, true));
        EXPECT_EQ(run(with), gpu::exit_driver) << c.fail;
        // The planned failure is removed before the comparison, because the string in before was
        // taken without it.
        edit([](sim::Machine& m) { m.nvdrs.fail.clear(); });
        EXPECT_EQ(driver(), before) << c.fail;
    }
    edit([](sim::Machine& m) { m.nvidia.installed = false; });
    gpu::forget_nvapi();
    EXPECT_EQ(run({}), gpu::exit_driver);  // without a driver even an empty list stops before the check
    EXPECT_EQ(run(ops), gpu::exit_driver);
}

TEST_F(GpuWorker, OnlyWhatTheJournalRecordsAsInProgress) {
    std::vector<Op> ops = {set("dota2", "Dota 2", other_wanted)};
    gpu::Store journal;
    // With a list recorded as pending, the worker takes that list and refuses the others tried
    // here: a different one for the same game, and one for another game that passes when there is
    // no journal.
    journal.pending["dota2"] = gpu::Pending{std::nullopt, gpu::Rec{}, ops, 1};
    ASSERT_TRUE(gpu::save(journal));
    auto before = driver();
    EXPECT_EQ(run({set("dota2", "Dota 2", {{gpu::power_mode, 1}})}), gpu::exit_refused);
    EXPECT_EQ(run({set("cs2", "Counter-strike 2", reflex_wanted)}), gpu::exit_refused);
    EXPECT_EQ(driver(), before);
    EXPECT_EQ(run(ops), gpu::exit_done);
    // a journal the worker cannot read admits nothing
    testing_support::write(dir / "gpu.json", "{\"games\": ");
    // The same list was accepted just above, so this refusal comes from the cut-off journal alone.
    EXPECT_EQ(run(ops), gpu::exit_refused);
    EXPECT_TRUE(std::filesystem::exists(dir / "gpu.json"));  // the worker moves no file of the program
}

TEST_F(GpuWorker, ARequestTooLongForACommandLineStartsNothing) {
    // 88 operations are within the allowed count, so only the length stands in the way. The names
    // alone come to 88 times 300, or 26400 characters, and hex doubles that to 52800, more than
    // the 32767 characters a Windows command line can hold.
    std::vector<Op> ops(88, set("dota2", std::string(300, 'x'), {{gpu::power_mode, 1}}));
    EXPECT_FALSE(gpu::fits_command_line(ops));
    auto r = gpu::run_admin(ops);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, gpu::text_too_long);
    EXPECT_TRUE(sim::read([](const sim::Machine& m) { return m.shell.launched.empty(); }));
    EXPECT_TRUE(gpu::fits_command_line({set("dota2", "Dota 2", other_wanted)}));
}

}  // namespace
