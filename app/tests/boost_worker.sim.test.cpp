// The worker's exit codes on the simulated PC (called in this process), its choice of the wired card,
// the Boost page's cards and the four commands.
#include <gtest/gtest.h>

#include <future>

#include "app/src/boost/admin.h"
#include "app/src/boost/cards.h"
#include "app/src/boost/commands.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/cmd/dispatch.h"
#include "app/tests/support_boost.h"
#include "platform/os/hex.h"

using boost::Edit;
using boost::Op;
using boost::Val;
using boost_testing::SimPc;

namespace {

// Holds the class path with its hive, as sim::put and sim::find take it. boost::hklm wants the
// path without the hive, so the tests hand it cls.substr(5), which cuts the five characters of
// HKLM and its backslash.
const std::string cls = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
const Edit mpo5 = boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::D(5));

// Encodes the operations as the worker receives them, request JSON and then hex, and returns the
// exit code. A malformed argument cannot be made this way and has to go to boost::admin directly,
// as ExitCodes does.
std::uint32_t run(const std::vector<Op>& ops, bool restore) {
    return boost::admin(os::hex(boost::request_json({ops, restore})));
}

// The simulated machine is shared by the whole process, so it is reset before and after each test
// to keep edits from reaching another one.
struct Worker : ::testing::Test {
    void SetUp() override { sim::reset(); }
    void TearDown() override { sim::reset(); }
    static sim::Machine machine() {
        return sim::read([](const sim::Machine& m) { return m; });
    }
};

TEST_F(Worker, ExitCodes) {
    // One row is a change to the built-in PC, the raw argument and the exit code it must give. An
    // argument that cannot be turned into a request gives 1, a refused request 2. The other codes
    // are bits: 4 for a failed write, 16 for no restore point, 32 for a card that did not restart.
    // They add up, as in 16 + 4 = 20 and 16 + 32 = 48, so a missing restore point does not keep
    // the edits or the restart from being tried.
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> edit;
        std::string arg;
        std::uint32_t code;
    };
    auto hexed = [](std::vector<Op> ops, bool restore) { return os::hex(boost::request_json({ops, restore})); };
    // Sixteen copies of an operation that is accepted on its own (the "written" case gives 0), so
    // only their number can be the reason for the 2.
    std::vector<Op> sixteen(16, Op{"mpo", {mpo5}});
    const Case cases[] = {
        {"nothing to do, a restore point", [](sim::Machine&) {}, "5b5b5d2c747275655d", 0},
        {"upper-case digits", [](sim::Machine&) {}, "5B5B5D2C747275655D", 0},
        {"System Restore is off", [](sim::Machine& m) { m.restore.enabled = false; }, "5b5b5d2c747275655d", 16},
        {"odd length", [](sim::Machine&) {}, "5b5", 1},
        {"not hex", [](sim::Machine&) {}, "zz", 1},
        {"too long", [](sim::Machine&) {}, std::string(64002, 'a'), 1},
        {"not a request", [](sim::Machine&) {}, os::hex("[[]]"), 1},
        {"16 operations", [](sim::Machine&) {}, hexed(sixteen, false), 2},
        {"an operation without edits", [](sim::Machine&) {}, hexed({{"mpo", {}}}, false), 2},
        {"not an admin boost", [](sim::Machine&) {},
         hexed({{"mouse", {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0"))}}}, true), 2},
        {"a text no plan writes", [](sim::Machine&) {},
         hexed({{"mpo", {boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::S("5"))}}}, true), 2},
        {"written", [](sim::Machine&) {}, hexed({{"mpo", {mpo5}}}, false), 0},
        {"written, no restore point", [](sim::Machine& m) { m.restore.enabled = false; }, hexed({{"mpo", {mpo5}}}, true), 16},
        {"writing fails", [](sim::Machine& m) { sim::put_key(m, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm"); m.registry.at("hklm\\software\\microsoft\\windows\\dwm").deny = true; },
         hexed({{"mpo", {mpo5}}}, false), 4},
        {"writing and the restore point fail",
         [](sim::Machine& m) {
             m.restore.enabled = false;
             // at() throws for a key that is not there, so this line relies on the built-in PC
             // having the Dwm key. The case before calls put_key first.
             m.registry.at("hklm\\software\\microsoft\\windows\\dwm").deny = true;
         },
         hexed({{"mpo", {mpo5}}}, true), 20},
        {"the card does not restart", [](sim::Machine& m) { m.live.card_restart_fails = true; },
         hexed({{"nic", {boost::hklm(cls.substr(5) + "\\0001", "PnPCapabilities", Val::D(24))}}}, false), 32},
        {"no restore point, no restart",
         [](sim::Machine& m) {
             m.live.card_restart_fails = true;
             m.restore.enabled = false;
         },
         hexed({{"nic", {boost::hklm(cls.substr(5) + "\\0001", "PnPCapabilities", Val::D(24))}}}, true), 48},
    };
    for (auto& c : cases) {
        sim::reset();
        sim::write(c.edit);
        auto before = machine();
        EXPECT_EQ(boost::admin(c.arg), c.code) << c.name;
        auto after = machine();
        // A refusal has to come before any work, so the whole machine must give the same JSON as
        // the snapshot taken after the case's own edit. Some of these requests, such as the mouse
        // one, also ask for a restore point.
        if (c.code == 1 || c.code == 2) {
            EXPECT_EQ(sim::to_json(after), sim::to_json(before)) << c.name << ": nothing is done";
        }
        // Tests the bit and not the whole code, so it covers both 4 and 20 and skips 16, 32 and
        // 48. After a failed write the value must be absent.
        if (c.code & 4) {
            EXPECT_FALSE(sim::find(after, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode")) << c.name;
        }
    }
}

TEST_F(Worker, RestorePointAndCardRestart) {
    EXPECT_EQ(run({{"nic", {boost::hklm(cls.substr(5) + "\\0001", "*EEE", Val::S("0"))}}}, true), 0u);
    auto m = machine();
    EXPECT_EQ(m.restore.points.back(), "Before Korvelin Boost");
    // The restart is logged under the class GUID and the four-digit subkey, without the path in
    // front. Comparing the whole list also proves that there was exactly one restart.
    EXPECT_EQ(m.live.card_restarts, (std::vector<std::string>{"{4d36e972-e325-11ce-bfc1-08002be10318}\\0001"}));
    EXPECT_EQ(sim::find(m, cls + "\\0001", "*EEE")->data, os::reg::sz("0").data);
}

TEST_F(Worker, TheCardARequestNamesIsTheOneCheckedAndRestarted) {
    // Adds a second adapter key beside the one at 0001. Characteristics 4 makes it count as
    // physical, which the last step of the test takes away again with 0.
    sim::write([](sim::Machine& m) {
        sim::put(m, cls + "\\0003", "NetCfgInstanceId", os::reg::sz("{11111111-2222-3333-4444-555555555555}"));
        sim::put(m, cls + "\\0003", "Characteristics", os::reg::dword(4));
        sim::put(m, cls + "\\0003", "GigaLite", os::reg::dword(1));
    });
    // the facts found the card at 0001; GigaLite exists only at 0003
    Op op{"nic", {boost::hklm(cls.substr(5) + "\\0003", "GigaLite", Val::D(0)),
                  boost::hklm(cls.substr(5) + "\\0003", "PnPCapabilities", Val::D(24))}};
    EXPECT_EQ(run({op}, false), 0u);
    EXPECT_EQ(machine().live.card_restarts, (std::vector<std::string>{"{4d36e972-e325-11ce-bfc1-08002be10318}\\0003"}));
    // a prefix in other letter case names no card: the facts' card stays, and 0003's places are refused
    std::string lower = boost::hklm(cls.substr(5), "", {}).path;
    // Only the letter case differs from the path that was accepted above. The cast is needed
    // because std::tolower is undefined for a negative char.
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    Op other{"nic", {boost::hklm(lower + "\\0003", "GigaLite", Val::D(0))}};
    EXPECT_EQ(run({other}, false), 2u);
    // a card that is not physical is not a card to change
    sim::write([](sim::Machine& m) { sim::put(m, cls + "\\0003", "Characteristics", os::reg::dword(0)); });
    // The same request gave 0 earlier. Only Characteristics was edited in between, so the check
    // must read the card's present state on every run.
    EXPECT_EQ(run({op}, false), 2u);
}

// The cards, over the simulated PC.
struct Cards : SimPc {
    // Asks for the full list on each call, so the card reflects the PC at that moment, and one
    // fetched before a change is stale. An unknown id is recorded as a failure but does not stop
    // the test, which goes on with an empty card.
    static boost::Card card(const char* id) {
        for (auto& c : boost::cards())
            if (c.id == id) return c;
        ADD_FAILURE() << id;
        return {};
    }
};

TEST_F(Cards, FifteenInCatalogueOrder) {
    auto all = boost::cards();
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all[0].id, "power");
    EXPECT_EQ(all[14].id, "nic");
    EXPECT_EQ(all[8].group, "advanced");
    EXPECT_EQ(all[1].group, "windows");
    auto j = boost::card_json(all[8]);
    // Key order is part of what is tested. It is not alphabetical, so the JSON type has to keep
    // the order of insertion, and a new field means a change to this list.
    std::vector<std::string> keys;
    for (auto& [k, _] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "group", "what", "why", "cost", "admin", "restart", "korv", "big",
                                             "state", "note", "items", "item_lv", "levels", "level"}));
    EXPECT_EQ(j["levels"].size(), 3u);
    EXPECT_EQ(j["level"], 2);
    for (auto& c : all) EXPECT_EQ(c.state, "off") << c.id;  // the built-in PC has something to change for every boost
}

TEST_F(Cards, StatesAndNotes) {
    // Game Mode already on: "already"; the NVIDIA settings already matching: still "off"
    edit([](sim::Machine& m) {
        sim::put(m, "HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", os::reg::dword(1));
        sim::put(m, "HKCU\\Software\\Microsoft\\GameBar", "AllowAutoGameMode", os::reg::dword(1));
        m.nvdrs.base = {{0x1057EB71, 1}, {0x20C1221E, 1}, {0x007BA09E, 1}, {0x0005F543, 1}, {0x00CE2691, 20},
                        {0x002ECAF2, 0}, {0x00E73211, 1}, {0x0019BB68, 0}, {0x1075D972, 0}};
    });
    EXPECT_EQ(card("gamemode").state, "already");
    EXPECT_EQ(card("nvidia").state, "off");
    // "on" comes from applying the boost here, while settings that merely happen to match give
    // "already", as Game Mode did above.
    ASSERT_TRUE(boost::apply_ids({"gamebar"}, {}, std::nullopt));
    auto gamebar = card("gamebar");
    EXPECT_EQ(gamebar.state, "on");
    EXPECT_EQ(gamebar.note, "");

    // startup: the apps it would switch off, with their classes; once journaled, none
    auto startup = card("startup");
    EXPECT_EQ(startup.items, (std::vector<std::string>{"Discord", "Steam", "Spotify", "com.squirrel.slack.slack", "Rainmeter"}));
    // Runs parallel to items by position: the first three apps have class 1, the fourth 2 and the
    // fifth 3.
    EXPECT_EQ(startup.item_lv, (std::vector<std::uint8_t>{1, 1, 1, 2, 3}));
    ASSERT_TRUE(boost::apply_ids({"startup"}, {}, 3));
    EXPECT_TRUE(card("startup").items.empty());
    EXPECT_EQ(card("startup").state, "on");
    EXPECT_EQ(card("startup").level, 3);
    // The boost has to be undone first: while it is journaled the card says "on", and the
    // "already" expected below could not be reached.
    ASSERT_TRUE(boost::revert({"startup"}));
    // every app switched off already: "already", no items
    edit([](sim::Machine& m) {
        // A StartupApproved entry is binary, and a first byte of 3 marks the app as switched off.
        // The other eleven bytes stay zero here.
        std::vector<std::uint8_t> off(12, 0);
        off[0] = 3;
        for (auto* n : {"Steam", "Discord", "Spotify", "com.squirrel.slack.slack", "Rainmeter"})
            sim::put(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", n, os::reg::binary(off));
    });
    EXPECT_EQ(card("startup").state, "already");
    EXPECT_TRUE(card("startup").items.empty());
}

TEST_F(Cards, NotForThisPc) {
    edit([](sim::Machine& m) {
        // The simulated registry keeps its keys in lower case, hence the lower-case prefix.
        // Changing the Service leaves the PC without a graphics card that the nvidia, shader, msi
        // and hags boosts accept.
        for (auto& [k, key] : m.registry)
            if (k.starts_with("hklm\\system\\currentcontrolset\\enum\\pci\\ven_10de&dev_2786"))
                for (auto& v : key.values)
                    if (v.name == "Service") v.data = os::reg::sz("BasicDisplay").data;
        // Build 19045 is Windows 10, which rules out Widgets. It is newer than 2004 (build 19041),
        // so hags is refused for the graphics card and not for the Windows version.
        sim::put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", os::reg::sz("19045"));
        m.network.adapters[0].oper_status = 2;
        // erase() needs a real element, so each name listed here must exist in the built-in Run
        // key; passing end() would be undefined behaviour.
        for (auto* n : {"Steam", "Discord", "Spotify", "com.squirrel.slack.slack", "Rainmeter"})
            m.registry.at("hkcu\\software\\microsoft\\windows\\currentversion\\run").values.erase(
                std::find_if(m.registry.at("hkcu\\software\\microsoft\\windows\\currentversion\\run").values.begin(),
                             m.registry.at("hkcu\\software\\microsoft\\windows\\currentversion\\run").values.end(),
                             [&](const sim::RegValue& v) { return v.name == n; }));
    });
    struct Case {
        const char* id;
        const char* note;
    };
    const Case cases[] = {
        {"startup", "Nothing that starts with Windows for you can be switched off safely. Nice."},
        {"hags", "Only offered for NVIDIA and AMD cards on Windows 10 2004 or newer."},
        {"nic", "Only for a network cable. Windows is not using a wired card for the internet right now."},
        {"msi", "No graphics card was found to change."},
        {"widgets", "Windows 10 does not have Widgets."},
        {"nvidia", "Only for NVIDIA graphics cards."},
        {"shader", "Only for NVIDIA graphics cards."},
    };
    for (auto& c : cases) {
        auto k = card(c.id);
        EXPECT_EQ(k.state, "na") << c.id;
        EXPECT_EQ(k.note, c.note) << c.id;
    }
}

TEST_F(Cards, PowerCard) {
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> edit;
        bool applied;
        const char* state;
        const char* note;
    };
    const char* hp = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
    const char* ultimate = "e9a42b02-d5df-448d-aa00-03f14749eb61";
    // A battery flag alone makes the PC a laptop, as the mains case shows; ac_line 0 is what adds
    // running on battery.
    auto battery = [](sim::Machine& m) {
        m.power.battery_flag = 8;
        m.power.ac_line = 0;
    };
    // Two rows meet more than one condition and so fix which note wins: hidden plans beat the
    // battery note, and the battery note beats the one about High performance already being in
    // use.
    const Case cases[] = {
        {"desktop on Balanced", [](sim::Machine&) {}, false, "off", ""},
        {"desktop on High performance", [&](sim::Machine& m) { m.schemes.active = hp; }, false, "off",
         "You already use High performance. Level 2, Ultimate Performance, goes a step further."},
        {"Ultimate on",
         [&](sim::Machine& m) {
             m.schemes.list.push_back({ultimate, "Ultimate Performance"});
             m.schemes.active = ultimate;
         },
         false, "already", ""},
        {"plans hidden",
         [&](sim::Machine& m) {
             m.schemes.list.erase(m.schemes.list.begin() + 1);
             battery(m);
         },
         false, "na", "This PC hides the High performance plan, which is normal on many laptops. Balanced is fine here."},
        {"laptop on mains", [](sim::Machine& m) { m.power.battery_flag = 1; }, false, "off",
         "This is a laptop, so plug it in while you play."},
        {"laptop on battery, High performance on",
         [&](sim::Machine& m) {
             battery(m);
             m.schemes.active = hp;
         },
         false, "off", "This laptop is on battery, so only Level 1 is used. Ultimate Performance would drain it much faster."},
        {"laptop, applied", [](sim::Machine& m) { m.power.battery_flag = 1; }, true, "on",
         "This is a laptop, so plug it in while you play."},
    };
    for (auto& c : cases) {
        // Each case starts from the default PC again, or edits and an applied boost would carry
        // over. The edit goes before apply_ids so that the plan is applied on the laptop and not
        // on the desktop.
        start(sim::default_pc());
        edit(c.edit);
        if (c.applied) { ASSERT_TRUE(boost::apply_ids({"power"}, {}, 1)) << c.name; }
        auto k = card("power");
        EXPECT_EQ(k.state, c.state) << c.name;
        EXPECT_EQ(k.note, c.note) << c.name;
        EXPECT_EQ(k.level, 1) << c.name;
    }
}

// The commands through the dispatcher's glue.
struct Commands : SimPc {
    // Turns a command's callback into a plain return value: the reply fulfils a promise and get()
    // waits for it, whichever thread the handler answers on. A handler must reply exactly once; a
    // second set_value would throw, and without a reply get() would wait forever.
    cmd::Answer call(const std::string& name, cmd::json args) {
        std::promise<cmd::Answer> p;
        cmd::Call c{name, std::move(args), false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
        EXPECT_TRUE(cmd::invoke_handler(c)) << name;
        return p.get_future().get();
    }
};

TEST_F(Commands, BoostsPage) {
    boost::set_game_cards([] { return cmd::json::array({{{"id", "cs2"}}}); });
    auto a = call("boosts", cmd::json::object());
    // The provider outlives the test, so it is cleared right after the call and before the ASSERT,
    // which could leave the test early. The later call without a provider shows that games is then
    // an empty array and not null.
    boost::set_game_cards({});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ((*a)["cards"].size(), 15u);
    EXPECT_EQ((*a)["games"], cmd::json::array({{{"id", "cs2"}}}));
    EXPECT_EQ((*a)["korv"], cmd::json::array({"narvo", "power", "gamemode", "gamebar", "background"}));
    EXPECT_EQ((*a)["korv_on"], false);
    EXPECT_EQ((*a)["journal_note"], "");
    std::vector<std::string> keys;
    for (auto& [k, _] : a->items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"cards", "games", "korv", "korv_on", "journal_note"}));
    EXPECT_EQ((*call("boosts", cmd::json::object()))["games"], cmd::json::array());
    // a journal Korvelin cannot read is said so on the page
    testing_support::write(dir / "boosts.json", "{\"boosts\":");
    // The text just written breaks off after its first key, so it is not valid JSON. The command
    // still answers, and the problem travels in journal_note instead of as an error.
    EXPECT_NE((*call("boosts", cmd::json::object()))["journal_note"].get<std::string>().find("could not read boosts.json"),
              std::string::npos);
}

TEST_F(Commands, ApplyAndRevert) {
    auto a = call("boost_apply", {{"id", "gamemode"}, {"pick", cmd::json::array()}, {"level", nullptr}});
    ASSERT_TRUE(a) << a.error();
    // The whole text is compared, so key order counts too. restore is null here, where no restore
    // point is involved, and true for hags below.
    EXPECT_EQ(a->dump(), R"({"restart":false,"restore":null,"did":["gamemode"]})");
    EXPECT_TRUE(boost::load().boosts.count("gamemode"));  // saved before the answer
    auto r = call("boost_revert", {{"id", "gamemode"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dump(), R"({"restart":false,"restore":null,"did":["gamemode"]})");
    cmd::json picks = cmd::json::array();
    // Sixty-four picks still pass and the 65th gives "Too many". These names match no startup app,
    // which does not make the command fail.
    for (int i = 0; i < 64; ++i) picks.push_back("app " + std::to_string(i));
    EXPECT_TRUE(call("boost_apply", {{"id", "startup"}, {"pick", picks}}));
    picks.push_back("one more");
    EXPECT_EQ(call("boost_apply", {{"id", "startup"}, {"pick", picks}}).error(), "Too many");
    EXPECT_EQ(call("boost_apply", {{"id", "startup"}}).error(),
              "invalid args `pick` for command `boost_apply`: command boost_apply missing required key pick");
    auto hags = call("boost_apply", {{"id", "hags"}, {"pick", cmd::json::array()}});
    ASSERT_TRUE(hags) << hags.error();
    EXPECT_EQ(hags->dump(), R"({"restart":true,"restore":true,"did":["hags"]})");
}

TEST_F(Commands, RestorePoint) {
    EXPECT_EQ(*call("restore_point", cmd::json::object()), cmd::json(true));
    // System Restore being off is a normal answer, false. Refused elevation is an error instead,
    // and it wins: restore is still off from this edit when the next one declines elevation.
    edit([](sim::Machine& m) { m.restore.enabled = false; });
    EXPECT_EQ(*call("restore_point", cmd::json::object()), cmd::json(false));
    edit([](sim::Machine& m) { m.shell.decline_elevation = true; });
    EXPECT_EQ(call("restore_point", cmd::json::object()).error(), "Nothing was changed, because Windows did not get permission.");
}

}  // namespace
