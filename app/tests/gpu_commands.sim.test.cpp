// The graphics commands on the simulated PC, with the real elevated worker (the Linux program started
// with --gpu-admin): a game's profile on then off, and a cap set then removed, leave the driver exactly
// as it was; the commands' sentences and refusals; the golden report of the built-in gaming PC, each
// failed reading leaving out exactly its part; the checkup's graphics rows and the comparison.
#include <gtest/gtest.h>

#include <functional>

#include "app/src/core/elevated.h"
#include "app/src/gpu/commands.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/pergame.h"
#include "app/src/gpu/settings.h"
#include "app/tests/support_boost.h"
#include "lib/config/config.h"
#include "platform/sim/card.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"
#include "platform/tests/support/testing.h"

namespace {

using cmd::json;
using testing_support::ScopedEnv;

// Runs a command with its arguments wrapped as cmd::Args. A bad argument is thrown as ArgError,
// and turning it into the error side lets the tests compare it like any other refusal, for example
// "argument fps: " and the reason.
cmd::Answer call(cmd::Work work, const char* name, json args = json::object()) {
    try {
        return work(cmd::Args(name, args));
    } catch (const cmd::ArgError& e) {
        return std::unexpected("argument " + e.key + ": " + e.reason);
    }
}

cmd::Answer game(const char* id, bool on) { return call(&gpu::gpu_game, "gpu_game", {{"id", id}, {"on", on}}); }
// fps is a json value rather than a number, so tests can pass null to remove a cap, or a negative
// or fractional number to see it refused.
cmd::Answer cap(const char* id, json fps) { return call(&gpu::gpu_cap, "gpu_cap", {{"id", id}, {"fps", fps}}); }

// The graphics card's key in the PCI device tree.
const std::string card_key = std::string("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\") + sim::card::instance_id;

// said and failed turn either outcome into text, so a command that ends the wrong way shows up as
// a readable mismatch instead of a read of the side that is not there.
std::string said(const cmd::Answer& a) { return a ? a->get<std::string>() : "error: " + a.error(); }
std::string failed(const cmd::Answer& a) { return a ? "answered " + a->dump() : a.error(); }

// Adds to the simulated PC what the graphics commands need: user folders inside its drive, a
// program to start as the elevated worker, and helpers that read the simulated driver directly
// rather than through the commands under test.
struct GpuCommands : boost_testing::SimPc {
    // the folders a Windows program finds, inside the simulated drive
    std::optional<ScopedEnv> local, roaming, profile, program_data;

    void SetUp() override {
        SimPc::SetUp();
        // dir is used after SimPc::SetUp has run, which is why the four variables are optionals
        // filled in here and not in a constructor.
        auto drive = dir / "drive";
        local.emplace("LOCALAPPDATA", (drive / "Users/Player/AppData/Local").string());
        roaming.emplace("APPDATA", (drive / "Users/Player/AppData/Roaming").string());
        profile.emplace("USERPROFILE", (drive / "Users/Player").string());
        program_data.emplace("ProgramData", (drive / "ProgramData").string());
        // Forgetting the driver before and after a test keeps anything remembered about one
        // simulated driver from answering for the next.
        gpu::forget_nvapi();
        core::elevated::set_exe(boost_testing::program());
    }
    void TearDown() override {
        core::elevated::set_exe(std::nullopt);
        gpu::forget_nvapi();
        SimPc::TearDown();
    }
    // the driver's whole settings store, the failures it imitates left out
    static std::string driver() {
        // Works on a copy, so clearing the imitated failures leaves the machine as it is. A test
        // can then add a failure and still compare the store with the text it took earlier.
        auto d = machine().nvdrs;
        d.fail.clear();
        d.missing.clear();
        nlohmann::ordered_json j = d;
        return j.dump(1);
    }
    static std::size_t workers() {
        std::size_t n = 0;
        // The empty test must come first, since a launch without arguments has no args[0]. The
        // bool adds 0 or 1 to the count.
        for (auto& l : machine().shell.launched) n += !l.args.empty() && l.args[0] == "--gpu-admin";
        return n;
    }
    // Gives the value held by the profile itself. A missing profile, a missing setting and a
    // setting without a user value all come back as nullopt, which differs from a stored 0.
    static std::optional<std::uint32_t> own(std::string_view profile, std::uint32_t id) {
        for (auto& p : machine().nvdrs.profiles)
            if (p.name == profile)
                for (auto& s : p.settings)
                    if (s.id == id) return s.user;
        return std::nullopt;
    }
};

TEST_F(GpuCommands, OnOffAndACapPutTheDriverBackExactly) {
    struct Case {
        const char* id;
        const char* profile;  // the profile the program changes
        const char* why;
    };
    const Case cases[] = {
        {"valorant", "Korvelin - Valorant", "no driver profile: the program makes its own and deletes it again"},
        {"lol", "My League", "a profile the player made, holding the player's own cap"},
        {"cs2", "Counter-strike 2", "NVIDIA's profile, its values inherited from the base profile and predefined"},
    };
    for (auto& c : cases) {
        // Taken anew for each game, though the round trip below has to end at this same text
        // before the next game begins.
        auto start = driver();
        EXPECT_EQ(said(game(c.id, true)).substr(0, 4), "On. ") << c.why;
        auto on = driver();
        // Without this the later comparisons would also pass if turning the game on had changed
        // nothing.
        EXPECT_NE(on, start) << c.why;
        EXPECT_EQ(own(c.profile, gpu::power_mode), 1u) << c.why;

        EXPECT_NE(said(cap(c.id, 141)).find("is capped at 141 FPS."), std::string::npos) << c.why;
        EXPECT_EQ(own(c.profile, gpu::max_fps), 141u) << c.why;
        // The journal must know the cap as well as the driver, because a later removal works from
        // what was recorded. A missing game makes at() throw and fails the test.
        EXPECT_EQ(gpu::load().games.at(c.id).cap, 141u);
        EXPECT_NE(said(cap(c.id, nullptr)).find("is off."), std::string::npos) << c.why;
        // Compared with the text taken after "on", not with start: removing a cap must undo the
        // cap alone.
        EXPECT_EQ(driver(), on) << c.why << ": the cap removed, the rest stays";

        EXPECT_NE(said(game(c.id, false)).find("'s profile is exactly as it was."), std::string::npos) << c.why;
        // The whole store is compared, so a leftover profile, a changed value or a different order
        // would each be noticed.
        EXPECT_EQ(driver(), start) << c.why;

        // a cap on a game that is off gives it its whole profile; turning it off puts all of it back
        EXPECT_NE(said(cap(c.id, 90)).find("is capped at 90 FPS."), std::string::npos) << c.why;
        EXPECT_TRUE(gpu::load().games.count(c.id));
        EXPECT_NE(said(game(c.id, false)).find("exactly as it was"), std::string::npos);
        EXPECT_EQ(driver(), start) << c.why;
        // An entry left in the journal would make the game look on in the report even though the
        // driver is back as it was.
        EXPECT_TRUE(gpu::load().games.empty());
    }
    EXPECT_EQ(own("My League", gpu::max_fps), 144u);  // the player's own cap, as it was
}

TEST_F(GpuCommands, TheSettingsEachGameGetsAndTheSentences) {
    // Dota 2 gets the driver's own low latency settings, whose three values are checked one by one
    // below, so the sentence and the driver cannot drift apart.
    EXPECT_EQ(said(game("dota2", true)), "On. Dota 2 now starts with max performance and Ultra low latency.");
    EXPECT_EQ(own("Dota 2", gpu::prerendered), 1u);
    EXPECT_EQ(own("Dota 2", gpu::ultra_low_latency), 1u);
    EXPECT_EQ(own("Dota 2", gpu::low_latency), 2u);
    // the main screen runs G-SYNC at 144 Hz: VSync on in the profile, no cap until one is asked for
    EXPECT_EQ(own("Dota 2", gpu::vsync), gpu::vsync_on);
    EXPECT_EQ(own("Dota 2", gpu::max_fps), std::nullopt);

    EXPECT_EQ(said(game("cs2", true)),
              "On. Counter-Strike 2 now starts with max performance and the game's own Reflex for low latency.");
    // The zeros must be stored in the profile itself. A nullopt here would mean that the value is
    // left to whatever the profile inherits.
    EXPECT_EQ(own("Counter-strike 2", gpu::prerendered), 0u);
    EXPECT_EQ(own("Counter-strike 2", gpu::ultra_low_latency), 0u);
    EXPECT_EQ(own("Counter-strike 2", gpu::low_latency), 0u);

    // The count before the calls that change nothing; it must stay the same after them, so the
    // user sees no permission prompt for them.
    auto started = workers();
    EXPECT_EQ(said(game("cs2", true)), "Counter-Strike 2 already has its profile.");
    EXPECT_EQ(workers(), started);  // no worker for that
    EXPECT_EQ(said(game("halo", false)), "Already off.");
    EXPECT_EQ(said(cap("halo", nullptr)), "No cap to remove.");
    // Leaving fps out means the same as sending null.
    EXPECT_EQ(said(call(&gpu::gpu_cap, "gpu_cap", {{"id", "halo"}})), "No cap to remove.");  // fps absent
    EXPECT_EQ(workers(), started);

    // with G-SYNC off on the main screen, VSync goes off in the profile
    edit([](sim::Machine& m) { m.display.devices[0].vrr = 0x2; });
    EXPECT_EQ(said(game("halo", true)), "On. Halo Infinite now starts with max performance and Ultra low latency.");
    // The "Korvelin - " name shows that this game had no profile in the driver, so one was made
    // for it.
    EXPECT_EQ(own("Korvelin - Halo Infinite", gpu::vsync), gpu::vsync_off);
    // G-SYNC that cannot be told leaves VSync alone
    edit([](sim::Machine& m) { m.nvdrs.fail["vrr"] = -1; });
    EXPECT_NE(said(game("apex", true)).find("On."), std::string::npos);
    // nullopt and not vsync_off: an unknown state must not be taken for "off", which the step
    // before turns into a stored value.
    EXPECT_EQ(own("Apex Legends", gpu::vsync), std::nullopt);
}

TEST_F(GpuCommands, RefusalsComeInTheirOrder) {
    auto start = driver();
    struct Case {
        const char* what;
        std::function<cmd::Answer()> run;
        std::string error;
    };
    // 19 and 1001 lie just outside the allowed 20 to 1000. The unknown game with a cap of 5 breaks
    // two rules, and the game is named first. 4294967296 is 2^32 and would become 0 if it were cut
    // to 32 bits, so it has to be refused while the argument is read.
    const Case cases[] = {
        {"a cap below the range", [] { return cap("cs2", 19); }, "Pick a cap between 20 and 1000 FPS."},
        {"a cap above the range", [] { return cap("cs2", 1001); }, "Pick a cap between 20 and 1000 FPS."},
        {"an unknown game before the range", [] { return cap("nope", 5); }, "Unknown game"},
        {"an unknown game", [] { return game("nope", true); }, "Unknown game"},
        {"a negative cap", [] { return cap("cs2", -5); }, "argument fps: "},
        {"a fractional cap", [] { return cap("cs2", 141.5); }, "argument fps: "},
        {"a cap beyond 32 bits", [] { return cap("cs2", 4294967296ull); }, "argument fps: "},
        {"on as a text", [] { return call(&gpu::gpu_game, "gpu_game", {{"id", "cs2"}, {"on", "yes"}}); }, "argument on: "},
    };
    for (auto& c : cases) {
        auto a = c.run();
        // Compares as many characters as the expected text has, so "argument fps: " matches
        // whatever reason follows it.
        EXPECT_EQ(failed(a).substr(0, c.error.size()), c.error) << c.what;
    }
    EXPECT_EQ(driver(), start);

    // the game running, then no driver, then not an NVIDIA card (the guard's order, before the journal test)
    edit([](sim::Machine& m) { m.processes.list.push_back(sim::Proc{4242, 0, "cs2.exe"}); });
    EXPECT_EQ(failed(game("cs2", true)), "Close Counter-Strike 2 first. Korvelin only changes its profile while the game is closed.");
    EXPECT_EQ(failed(cap("cs2", 141)), "Close Counter-Strike 2 first. Korvelin only changes its profile while the game is closed.");
    // cs2.exe is still running from the step before, so the next call uses Dota 2, which is closed
    // and therefore gets as far as the driver.
    edit([](sim::Machine& m) { m.nvdrs.fail["create"] = -1; });
    EXPECT_EQ(failed(game("dota2", true)), "NVIDIA's driver did not answer. Is the NVIDIA driver installed?");
    edit([](sim::Machine& m) {
        sim::put(m, card_key,
                 "DeviceDesc", os::reg::sz("@oem1.inf,%amd%;AMD Radeon RX 7800 XT"));
    });
    // Three obstacles hold at once now: the game runs, the driver fails and the card is AMD. The
    // card is named, so it is tested first. There is also no cap to remove, yet the refusal comes
    // before that answer.
    EXPECT_EQ(failed(cap("cs2", nullptr)), "Per-game profiles are for NVIDIA graphics cards.");
    EXPECT_EQ(said(game("dota2", false)), "Already off.");  // nothing to put back: no guard needed
    EXPECT_EQ(driver(), start);
    // None of the refusals above may start the elevated worker, so there is no prompt for a change
    // that cannot be made.
    EXPECT_EQ(workers(), 0u);
}

TEST_F(GpuCommands, ADeclinedPromptLeavesTheGameOff) {
    auto start = driver();
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    EXPECT_EQ(failed(game("cs2", true)), "Nothing was changed, because Windows did not get permission.");
    EXPECT_EQ(failed(cap("cs2", 141)), "Nothing was changed, because Windows did not get permission.");
    // A declined prompt must leave no journal entry, or the game would count as on with nothing
    // changed in the driver.
    EXPECT_TRUE(gpu::load().games.empty());
    EXPECT_EQ(driver(), start);
    // a profile NVIDIA's driver cannot choose safely
    edit([](sim::Machine& m) {
        // Permission is given again, so the refusal that follows comes from the choice of profile
        // and not from the prompt.
        m.shell.decline_elevation = false;
        // Now two profiles list cs2.exe, NVIDIA's and this one, and picking either would be a
        // guess.
        m.nvdrs.profiles.push_back({"Another CS", false, {"cs2.exe"}, {}});
    });
    EXPECT_EQ(failed(game("cs2", true)),
              "NVIDIA's driver has more than one profile that could be Counter-Strike 2, so Korvelin leaves it alone.");
}

// ---- the report ----

json view() { return *call(&gpu::gpu_view, "gpu_view"); }

TEST_F(GpuCommands, TheReportOfTheBuiltInGamingPc) {
    auto text = view().dump(2);
    auto golden = "app/tests/data/gpu_view_default_pc.json";
    // The report must match the stored file character for character, including its indentation and
    // the order of its keys.
    EXPECT_EQ(text, testing_support::fixture(golden));
    // the report as it came, to compare with the golden file
    if (::testing::Test::HasFailure()) testing_support::write(KORVELIN_BUILD_DIR "/gpu_view_default_pc.json", text);
    auto v = json::parse(text);
    EXPECT_EQ(v["games"].size(), 22u);
}

TEST_F(GpuCommands, EachFailedReadingLeavesOutItsPart) {
    // The untouched report is the yardstick: each case copies it, changes the parts that should
    // differ and compares the whole, so an unexpected change elsewhere fails too.
    const auto base = view();
    auto each_game = [](json& v, const std::function<void(json&)>& fn) {
        for (auto& g : v["games"]) fn(g);
    };
    // Builds the expected advice by calling gpu::advice with the reduced readings. This checks
    // that the report hands on the right inputs; it does not check the wording of the advice.
    auto advice_for = [&](json& v, std::optional<std::uint32_t> hz, gpu::Vrr vrr) {
        each_game(v, [&](json& g) {
            auto a = gpu::advice(hz, vrr, g["reflex"].get<bool>());
            g["advice"] = json{{"title", a.title}, {"text", a.text}, {"cap", a.cap ? json(*a.cap) : json(nullptr)},
                               {"vsync", a.vsync}};
        });
    };
    const std::string no_driver = "NVIDIA's driver did not answer. Is the NVIDIA driver installed?";
    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> edit;
        std::function<void(json&)> expect;  // what changes in the report
    };
    // The last two cases expect no difference at all: a refused process list reads as no game
    // running, and a damaged journal as no game on. An unreadable screen mode clears both rates
    // but keeps the G-SYNC state, so the advice is worked out without a rate.
    const Case cases[] = {
        {"the main screen's mode cannot be read", [](sim::Machine& m) { m.display.devices[0].fails = true; },
         [&](json& v) {
             v["hz"] = v["max_hz"] = nullptr;
             advice_for(v, std::nullopt, gpu::Vrr::on);
         }},
        {"G-SYNC cannot be read", [](sim::Machine& m) { m.nvdrs.fail["vrr"] = -6; },
         [&](json& v) {
             v["vrr"] = "unknown";
             advice_for(v, 144, gpu::Vrr::unknown);
         }},
        {"no settings session", [](sim::Machine& m) { m.nvdrs.fail["load"] = -1; },
         [&](json& v) {
             v["note"] = no_driver;
             each_game(v, [&](json& g) {
                 g["profile"] = no_driver;
                 g["can"] = false;
             });
         }},
        {"one game's profile cannot be chosen", [](sim::Machine& m) { m.nvdrs.fail["find_app@dota2.exe"] = -182; },
         [&](json& v) {
             for (auto& g : v["games"])
                 if (g["id"] == "dota2") {
                     g["profile"] = "NVIDIA's driver has more than one profile that could be Dota 2, so Korvelin leaves it alone.";
                     g["can"] = false;
                 }
         }},
        {"the process list is refused", [](sim::Machine& m) { m.processes.snapshot_fails = true; }, [](json&) {}},
        {"a damaged journal", [](sim::Machine&) { testing_support::write(config::dir() / "gpu.json", "{\"games\": {"); },
         [](json&) {}},
    };
    for (auto& c : cases) {
        sim::write([&](sim::Machine& m) { c.edit(m); });
        // Comes after the edit and before the report, so the driver is asked again in its failing
        // state.
        gpu::forget_nvapi();
        auto want = base;
        c.expect(want);
        EXPECT_EQ(view().dump(1), want.dump(1)) << c.what;
        // Puts the built-in PC back, so that failures do not pile up from one case to the next.
        start(sim::default_pc());
        gpu::forget_nvapi();
    }

    // a running game and a game that is on show as such
    edit([](sim::Machine& m) { m.processes.list.push_back(sim::Proc{4242, 0, "R5Apex.exe"}); });
    // A cap alone is enough to turn the game on, so lol is expected as on below without a call to
    // game().
    ASSERT_TRUE(cap("lol", 141));
    auto v = view();
    for (auto& g : v["games"]) {
        // Compares against the condition for each game in the list, so a second game wrongly shown
        // as running fails as well.
        EXPECT_EQ(g["running"], g["id"] == "apex") << g["id"];
        EXPECT_EQ(g["on"], g["id"] == "lol") << g["id"];
        if (g["id"] == "lol") {
            EXPECT_EQ(g["cap"], 141);
            EXPECT_EQ(g["profile"], "On, in NVIDIA's own profile: My League.");
            EXPECT_TRUE(g["found"]);
        }
    }
    ASSERT_TRUE(game("valorant", true));
    auto after = view();
    for (auto& g : after["games"]) {
        if (g["id"] == "valorant") {
            // Valorant has no profile in the driver, so the text names Korvelin's own, where lol
            // above names the existing My League.
            EXPECT_EQ(g["profile"], "On, in Korvelin's own profile for this game.");
        }
    }
}

TEST_F(GpuCommands, OtherCardMakersGetGuides) {
    struct Case {
        const char* name;
        const char* vendor;
        std::size_t guides;
    };
    for (auto c : {Case{"AMD Radeon RX 7800 XT", "amd", 5}, Case{"Intel(R) Arc(TM) A770 Graphics", "intel", 2},
                   Case{"Matrox G200eW3", "", 0}}) {
        // The registry path stays the same and just the description changes, so the maker in the
        // report has to follow the name. The part up to the semicolon is dropped, as the report
        // gives c.name alone.
        edit([&](sim::Machine& m) { sim::put(m, card_key, "DeviceDesc", os::reg::sz(std::string("@oem1.inf,%x%;") + c.name)); });
        auto v = view();
        EXPECT_EQ(v["vendor"], c.vendor);
        EXPECT_EQ(v["gpu"], c.name);
        EXPECT_EQ(v["vrr"], "unknown");
        EXPECT_EQ(v["guide"].size(), c.guides);
        // Another maker's card is no failure, so the note stays empty and the reason stands beside
        // each game instead.
        EXPECT_EQ(v["note"], "");
        for (auto& g : v["games"]) {
            EXPECT_EQ(g["profile"], "Per-game profiles are for NVIDIA cards.");
            EXPECT_FALSE(g["can"]);
        }
    }
}

// ---- the checkup's rows, the comparison ----

TEST_F(GpuCommands, TheGraphicsRowsOfTheBuiltInGamingPc) {
    auto rows = *call(&gpu::gpu_checks, "gpu_checks");
    // Guards the fixed indexes below: with a row missing, rows[1] would not exist.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "rebar");
    EXPECT_EQ(rows[0]["state"], "ok");
    EXPECT_EQ(rows[0]["found"], "On for NVIDIA GeForce RTX 4070 SUPER (16 GB window)");
    EXPECT_EQ(rows[1]["id"], "vrr");
    EXPECT_EQ(rows[1]["state"], "look");
    EXPECT_EQ(rows[1]["found"], "G-SYNC is on for the main screen. The main screen is at 144 Hz but can do 165 Hz");
    EXPECT_EQ(rows[1]["open"], "display");

    // Resizable BAR off (256 MB at a time), the configuration unreadable, no dedicated card
    edit([](sim::Machine& m) { m.devices.resources[0].windows[1].end = 0x7C0FFFFFFFull; });
    // The shortened window runs from 0x7C00000000 to 0x7C0FFFFFFF, which is 0x10000000 bytes or
    // 256 MB, and so falls under the 512 MB limit.
    EXPECT_EQ((*call(&gpu::gpu_checks, "gpu_checks"))[0]["found"],
              "Off for NVIDIA GeForce RTX 4070 SUPER (biggest window 256 MB)");
    edit([](sim::Machine& m) { m.devices.resources[0].no_conf = true; });
    EXPECT_EQ((*call(&gpu::gpu_checks, "gpu_checks"))[0]["found"], "Korvelin could not tell");
    edit([](sim::Machine& m) { m.devices.resources.clear(); });
    // A card with no resource entry at all is treated like one whose configuration cannot be read:
    // the row stays, as information.
    EXPECT_EQ((*call(&gpu::gpu_checks, "gpu_checks"))[0]["state"], "info");
    edit([](sim::Machine& m) {
        // The prefix is in lower case because the simulated registry keeps its keys that way; the
        // mixed case of card_key would match nothing here.
        std::erase_if(m.registry, [](auto& kv) { return kv.first.starts_with("hklm\\system\\currentcontrolset\\enum\\pci"); });
    });
    rows = *call(&gpu::gpu_checks, "gpu_checks");
    ASSERT_EQ(rows.size(), 1u);  // no card: no Resizable BAR row, and the G-SYNC row of an unknown card
    // With the Resizable BAR row gone, the G-SYNC row moves up to index 0. The screen's rates are
    // still read without a card.
    EXPECT_EQ(rows[0]["found"], "Korvelin cannot read this here. The main screen is at 144 Hz but can do 165 Hz");
}

TEST_F(GpuCommands, TheDriversGlobalProfileBesideTheBoostLevels) {
    auto c = *call(&gpu::gpu_compare, "gpu_compare");
    EXPECT_TRUE(c["ok"]);
    EXPECT_EQ(c["source"], "Base Profile");
    EXPECT_EQ(c["rows"].size(), 13u);
    EXPECT_EQ(c["rows"][0]["now"], "Adaptive");          // set in the base profile itself
    // The words in brackets mark a value that the base profile does not set itself, unlike the row
    // before.
    EXPECT_EQ(c["rows"][1]["now"], "Auto (driver default)");
    EXPECT_EQ(c["rows"][12]["now"], "4 GB");
    // Holds one flag for each of the three boost levels; 4 GB differs from them all.
    EXPECT_EQ(c["rows"][12]["differs"], json::array({true, true, true}));
    EXPECT_EQ(c["others"], json::array());

    // the player's own global profile
    edit([](sim::Machine& m) {
        // The new profile sets low latency to 1 and nothing else, and it counts once nvdrs.global
        // names it.
        m.nvdrs.profiles.push_back({"Tuned", false, {}, {{gpu::low_latency, 1u, std::nullopt, 0}}});
        m.nvdrs.global = "Tuned";
    });
    c = *call(&gpu::gpu_compare, "gpu_compare");
    EXPECT_EQ(c["source"], "Tuned");
    EXPECT_EQ(c["rows"][3]["now"], "On");
    // "On" agrees with the first two levels and differs from the third.
    EXPECT_EQ(c["rows"][3]["differs"], json::array({false, false, true}));

    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> edit;
        const char* note;
    };
    const Case cases[] = {
        {"no global profile", [](sim::Machine& m) { m.nvdrs.fail["global"] = -1; }, "NVIDIA's driver did not answer."},
        {"the function missing", [](sim::Machine& m) { m.nvdrs.missing.push_back(0x617BFF9F); }, "NVIDIA's driver did not answer."},
        {"no driver", [](sim::Machine& m) { m.nvidia.installed = false; }, "NVIDIA's driver did not answer."},
        {"not an NVIDIA card",
         [](sim::Machine& m) {
             sim::put(m, card_key,
                      "DeviceDesc", os::reg::sz("AMD Radeon RX 7800 XT"));
         },
         "This compares NVIDIA driver settings, and no NVIDIA card was found. You can still import a Profile Inspector file."},
    };
    for (auto& k : cases) {
        // Starts from the built-in PC, which also removes the Tuned profile added above and the
        // failure of the case before.
        start(sim::default_pc());
        sim::write([&](sim::Machine& m) { k.edit(m); });
        gpu::forget_nvapi();
        c = *call(&gpu::gpu_compare, "gpu_compare");
        // The whole answer is compared, so a failure part of the way through must not leave some
        // rows or a source name behind.
        EXPECT_EQ(c, (json{{"ok", false}, {"note", k.note}, {"source", ""}, {"rows", json::array()}, {"others", json::array()}}))
            << k.what;
        // A session opened before the failure has to be closed on that path too, or this count
        // would stay above zero.
        EXPECT_EQ(sim::nvdrs_open_sessions(), 0u) << k.what;
    }
}

TEST_F(GpuCommands, TheImportNeedsNoCard) {
    // An import reads its values from the text it is given, so it has to work with no driver
    // installed.
    edit([](sim::Machine& m) { m.nvidia.installed = false; });
    auto text = testing_support::fixture("app/tests/data/nip/export-three-profiles.nip");
    auto c = call(&gpu::gpu_nip, "gpu_nip", {{"text", text}});
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)["source"], "Base Profile");
    // Text that is no export is refused with a sentence for the user, not answered with an empty
    // comparison.
    EXPECT_EQ(failed(call(&gpu::gpu_nip, "gpu_nip", {{"text", "hello"}})),
              "That file does not look like an NVIDIA Profile Inspector export (.nip).");
}

}  // namespace
