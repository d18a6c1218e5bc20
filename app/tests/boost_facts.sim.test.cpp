// Facts gathered from the simulated PC, and the driver place over the simulated NVIDIA driver.
#include <gtest/gtest.h>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/edit.h"
#include "app/src/boost/nvdrs.h"
#include "app/src/boost/plans.h"
#include "platform/os/env.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"
#include "platform/tests/support/testing.h"

using boost::Edit;
using boost::Val;

namespace {

// The registry class of network adapters. Each card has a four-digit subkey below it, such as
// 0001, and that number is what the wired card's facts carry as subkey.
const std::string cls = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";

struct Facts : ::testing::Test {
    // The simulated machine is shared by all the tests in the process, so without a reset the
    // edits of one test would reach the next.
    void SetUp() override { sim::reset(); }
};

TEST_F(Facts, TheBuiltInGamingPc) {
    auto f = boost::facts();
    EXPECT_EQ(f.build, 22631u);
    EXPECT_EQ(f.gpu, "NVIDIA GeForce RTX 4070 SUPER");
    EXPECT_EQ(f.gpus, (std::vector<std::string>{"PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1\\4&2c4a5b1f&0&0008"}));
    EXPECT_FALSE(f.laptop);
    EXPECT_FALSE(f.on_battery);
    EXPECT_TRUE(f.hp_listed);
    ASSERT_TRUE(f.wired);
    EXPECT_EQ(f.wired->subkey, "0001");
    EXPECT_EQ(f.wired->name, "Intel(R) Ethernet Controller I225-V");
    EXPECT_TRUE(f.wired->physical);
    // An ASSERT, because props[2] below would read past the end of a shorter list.
    ASSERT_EQ(f.wired->props.size(), 3u);
    EXPECT_EQ(f.wired->props[0].first, "*EEE");
    EXPECT_EQ(f.wired->props[2].first, "*InterruptModeration");
    std::vector<std::string> apps;
    for (auto& a : f.apps) apps.push_back(a.name);
    EXPECT_EQ(apps.size(), 7u);
    EXPECT_EQ(apps[0], "Discord");
}

TEST_F(Facts, WhatCannotBeReadStaysEmpty) {
    sim::write([](sim::Machine& m) {
        m.power.status_fails = true;
        m.network.adapters_fail = true;
        m.schemes.list.clear();
        // Two kinds of failure are mixed here: this key is missing, while the PCI keys below exist
        // but refuse access. Both must end in an empty fact and not in an error. The map's keys
        // are in lower case, so the prefix is too.
        m.registry.erase("hklm\\software\\microsoft\\windows nt\\currentversion");
        for (auto& [k, key] : m.registry)
            if (k.starts_with("hklm\\system\\currentcontrolset\\enum\\pci")) key.deny = true;
    });
    auto f = boost::facts();
    EXPECT_EQ(f.build, 0u);
    EXPECT_EQ(f.gpu, "");
    EXPECT_TRUE(f.gpus.empty());
    EXPECT_FALSE(f.wired);
    EXPECT_FALSE(f.laptop);  // a failed status read is a desktop on mains
    EXPECT_FALSE(f.on_battery);
    EXPECT_FALSE(f.hp_listed);
}

TEST_F(Facts, WiredCardChoice) {
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> edit;
        // The class subkey of the card that should be chosen, or nullopt where no wired card
        // should be found.
        std::optional<std::string> subkey;
    };
    const Case cases[] = {
        {"Wi-Fi with the lowest metric wins, so no wired card",
         [](sim::Machine& m) {
             // Up, with a gateway and a metric of 5, this adapter wins the choice. As it is Wi-Fi,
             // the answer is no card at all, not the next best wired one.
             m.network.adapters[1].oper_status = 1;
             m.network.adapters[1].gateways = {"10.0.0.1"};
             m.network.adapters[1].ipv4_metric = 5;
         },
         std::nullopt},
        {"an adapter that is down does not count",
         [](sim::Machine& m) { m.network.adapters[0].oper_status = 2; }, std::nullopt},
        {"an adapter without a gateway does not count",
         [](sim::Machine& m) { m.network.adapters[0].gateways.clear(); }, std::nullopt},
        {"the smaller of the two metrics is the adapter's",
         [](sim::Machine& m) {
             // A copy of the first adapter, so it is up and has a gateway as well. Its metric is
             // the smaller of 40 and 3, and with 3 it comes before the first adapter.
             auto second = m.network.adapters[0];
             second.name = "{5F1B8A2E-77C4-4F0E-A1D2-3C4B5A6D7E8F}";
             second.ipv4_metric = 40;
             second.ipv6_metric = 3;
             m.network.adapters.push_back(second);
         },
         "0002"},
        {"equal metrics keep the earlier adapter",
         [](sim::Machine& m) {
             // Only the id differs, so the metrics tie and the order of the list decides.
             auto second = m.network.adapters[0];
             second.name = "{5F1B8A2E-77C4-4F0E-A1D2-3C4B5A6D7E8F}";
             m.network.adapters.push_back(second);
         },
         "0001"},
        {"no class key holds the adapter's id",
         [](sim::Machine& m) { m.network.adapters[0].name = "{00000000-1111-2222-3333-444444444444}"; }, std::nullopt},
    };
    for (auto& c : cases) {
        // The edits would otherwise add up from case to case.
        sim::reset();
        sim::write(c.edit);
        auto f = boost::facts();
        EXPECT_EQ(f.wired ? std::optional<std::string>(f.wired->subkey) : std::nullopt, c.subkey) << c.name;
    }
}

TEST_F(Facts, AdapterClassKey) {
    // A subkey must be exactly four digits: the first has a letter and the second has five digits.
    // 0009 is well formed, but no key exists for it.
    EXPECT_FALSE(net::adapter_class_key("12a4", "x"));
    EXPECT_FALSE(net::adapter_class_key("00001", "x"));
    EXPECT_FALSE(net::adapter_class_key("0009", "x"));  // no such card
    sim::write([](sim::Machine& m) {
        // Five values are written and three count as properties: the card's id and Characteristics
        // are read for other purposes. The other three are text, number and bytes, so a property
        // is kept whatever its type. The id only has to be present here, even as a list of texts.
        sim::put(m, cls + "\\0007", "NetCfgInstanceId", os::reg::multi_sz({"odd, but present"}));
        sim::put(m, cls + "\\0007", "*EEE", os::reg::sz("1"));
        sim::put(m, cls + "\\0007", "GigaLite", os::reg::dword(1));
        sim::put(m, cls + "\\0007", "ULPMode", os::reg::binary({1}));
        sim::put(m, cls + "\\0007", "Characteristics", os::reg::sz("4"));
    });
    auto n = net::adapter_class_key("0007", "Ethernet 2");
    ASSERT_TRUE(n);
    // The name is the one passed in; it is not read from the key.
    EXPECT_EQ(n->name, "Ethernet 2");
    EXPECT_FALSE(n->physical);  // Characteristics must be a number
    EXPECT_EQ(n->props.size(), 3u);
    EXPECT_FALSE(boost::nic_edits(*n));
}

TEST_F(Facts, StartupFolderShortcuts) {
    testing_support::TempDir drive;
    sim::write([&](sim::Machine& m) { m.drive = drive.path().string(); });
    // The path is built from the drive set just above, so it must be asked for after that write.
    auto folder = sim::drive_path("Users/Player/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup");
    // The extension is compared without regard to case, and it has to be the last one: Game.LNK
    // counts, Notes.lnk.txt does not.
    testing_support::write(folder / "Game.LNK", "x");
    testing_support::write(folder / "desktop.ini", "x");
    testing_support::write(folder / "Notes.lnk.txt", "x");
    sim::write([](sim::Machine& m) {
        // The empty name is the key's default value. The loop at the end checks that it does not
        // turn up as an app without a name.
        sim::put(m, "HKCU\\" + std::string(boost::run_key), "", os::reg::sz("default value, not an app"));
    });
    auto f = boost::facts();
    std::vector<boost::StartupItem> folder_items;
    for (auto& a : f.apps)
        if (a.source == "folder") folder_items.push_back(a);
    EXPECT_EQ(folder_items, (std::vector<boost::StartupItem>{{"Game.LNK", "folder"}}));
    for (auto& a : f.apps) EXPECT_FALSE(a.name.empty());
}

TEST_F(Facts, PendingNamesAndMouseNumbers) {
    // The plan is built once, and pending_names reads the registry anew on each call, so the same
    // plan first reports two names and later none.
    auto plan = *boost::plan("gamemode", boost::facts(), {}, 0);
    EXPECT_EQ(boost::pending_names(plan), (std::vector<std::string>{"AutoGameModeEnabled", "AllowAutoGameMode"}));
    sim::write([](sim::Machine& m) {
        sim::put(m, "HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", os::reg::dword(1));
        sim::put(m, "HKCU\\Software\\Microsoft\\GameBar", "AllowAutoGameMode", os::reg::dword(1));
    });
    EXPECT_TRUE(boost::pending_names(plan).empty());

    struct Case {
        os::reg::Value v;
        std::int32_t n;
    };
    // Spaces around the number and a sign are accepted; a space inside, other text or a value that
    // is no text gives 0. 2147483648 is one above the largest 32-bit signed number and gives 0,
    // while -2147483648 just fits.
    const Case cases[] = {{os::reg::sz(" 10 "), 10}, {os::reg::sz("-3"), -3}, {os::reg::sz("+7"), 7},
                          {os::reg::sz("1 0"), 0},   {os::reg::sz("x"), 0},   {os::reg::dword(6), 0},
                          {os::reg::sz("2147483648"), 0}, {os::reg::sz("-2147483648"), -2147483648}};
    for (auto& c : cases) {
        sim::write([&](sim::Machine& m) { sim::put(m, "HKCU\\Control Panel\\Mouse", "MouseSpeed", c.v); });
        EXPECT_EQ(boost::mouse_number("MouseSpeed"), c.n);
    }
    // A missing value gives 0 as well, so 0 alone does not tell a caller that the value was there.
    EXPECT_EQ(boost::mouse_number("Missing"), 0);
}

// The driver place on the simulated NVIDIA driver.
struct DriverPlace : ::testing::Test {
    void SetUp() override { sim::reset(); }
    // Addresses a driver setting like a registry value, with a fixed text in place of the key, so
    // the same read and write calls serve both. Without a value the edit is a read, or a removal
    // when it is given to write_val.
    static Edit at(std::uint32_t id, std::optional<Val> v = std::nullopt) {
        return boost::hklm("NVIDIA driver profile", boost::nvidia_name(id), std::move(v));
    }
    static std::vector<sim::DrsSetting> base() {
        return sim::read([](const sim::Machine& m) { return m.nvdrs.base; });
    }
    // Each open session has to be closed again on success and on failure, so the tests expect 0
    // after their calls.
    static std::size_t open_sessions() { return sim::nvdrs_open_sessions(); }
};

TEST_F(DriverPlace, ReadsOnlyWhatTheBaseProfileItselfHolds) {
    // The setting is stored with the value 0, which must not be confused with being absent.
    EXPECT_EQ(boost::read_val(at(0x1057EB71)), Val::D(0));
    EXPECT_EQ(boost::read_place(at(0x20C1221E)).kind, boost::Reading::absent);  // inherited from the driver's defaults
    EXPECT_EQ(boost::read_place(at(0x10835000)).kind, boost::Reading::absent);
    // A name that is no known setting is unreadable, not absent. Taken as absent, it would tell an
    // undo to remove something.
    EXPECT_EQ(boost::read_place(boost::hklm("NVIDIA driver profile", "0x12345678", {})).kind, boost::Reading::unreadable);
    EXPECT_EQ(open_sessions(), 0u);
}

TEST_F(DriverPlace, WritesAndRemoves) {
    ASSERT_TRUE(boost::write_val(at(0x20C1221E, Val::D(1))));
    EXPECT_EQ(boost::read_val(at(0x20C1221E)), Val::D(1));
    ASSERT_TRUE(boost::write_val(at(0x20C1221E)));
    EXPECT_EQ(boost::read_place(at(0x20C1221E)).kind, boost::Reading::absent);
    // removing an inherited setting again: the driver answers "not found", which is success
    EXPECT_TRUE(boost::write_val(at(0x20C1221E)));
    EXPECT_EQ(open_sessions(), 0u);
}

TEST_F(DriverPlace, ExactUndo) {
    // The whole machine is compared as JSON, so a change left anywhere would show, not just one in
    // the driver.
    auto before = sim::to_json(sim::read([](const sim::Machine& m) { return m; }));
    std::vector<Edit> edits;
    for (auto& [id, v] : boost::nvidia_settings(3)) edits.push_back(at(id, Val::D(v)));
    edits.push_back(at(0x00AC8497, Val::D(0xFFFFFFFF)));
    // Must come before write_all, or the new values would be recorded as the originals.
    auto orig = boost::originals(edits);
    ASSERT_TRUE(orig) << orig.error();
    // The two cases an undo has to handle: the first setting held 0 and is written back, the
    // second was absent and is removed.
    EXPECT_EQ((*orig)[0].val, Val::D(0));
    EXPECT_FALSE((*orig)[1].val);
    ASSERT_TRUE(boost::write_all(edits));
    // The 12 settings of level 3 and the one added make 13. The profile holds no more than that,
    // so whatever it had before was overwritten and not added to.
    EXPECT_EQ(base().size(), 13u);
    ASSERT_TRUE(boost::write_all(*orig));
    EXPECT_EQ(sim::to_json(sim::read([](const sim::Machine& m) { return m; })), before);
}

TEST_F(DriverPlace, FailuresAnswerTheDriverSentenceAndCloseTheSession) {
    const std::string text = "NVIDIA's driver would not take the change. Is the NVIDIA driver installed?";
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> edit;
        // Without a value the call is a removal, which is the only way to reach the delete
        // failure.
        std::optional<Val> val;
    };
    const Case cases[] = {
        {"a text", [](sim::Machine&) {}, Val::S("1")},
        {"bytes", [](sim::Machine&) {}, Val::B({1})},
        {"no driver", [](sim::Machine& m) { m.nvidia.installed = false; }, Val::D(1)},
        {"no SaveSettings", [](sim::Machine& m) { m.nvdrs.missing = {nvdrs::ID_SAVE_SETTINGS}; }, Val::D(1)},
        {"no SetSetting", [](sim::Machine& m) { m.nvdrs.missing = {nvdrs::ID_SET_SETTING}; }, Val::D(1)},
        {"load fails", [](sim::Machine& m) { m.nvdrs.fail["load"] = -1; }, Val::D(1)},
        {"base profile fails", [](sim::Machine& m) { m.nvdrs.fail["base"] = -1; }, Val::D(1)},
        {"set fails", [](sim::Machine& m) { m.nvdrs.fail["set"] = -5; }, Val::D(1)},
        {"save fails", [](sim::Machine& m) { m.nvdrs.fail["save"] = -1; }, Val::D(1)},
        {"delete fails", [](sim::Machine& m) { m.nvdrs.fail["delete"] = -1; }, std::nullopt},
        {"initialize fails", [](sim::Machine& m) { m.nvdrs.fail["init"] = -1; }, Val::D(1)},
    };
    for (auto& c : cases) {
        sim::reset();
        sim::write(c.edit);
        auto before = base();
        // This setting holds 0, and the cases with a number try to write 1. Finding 0 afterwards
        // shows that nothing was kept, even where setting worked and only saving failed. The size
        // check covers the removal.
        auto done = boost::write_val(at(0x1057EB71, c.val));
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error(), text) << c.name;
        EXPECT_EQ(base().size(), before.size()) << c.name;
        EXPECT_EQ(base()[0].value, 0u) << c.name;
        EXPECT_EQ(open_sessions(), 0u) << c.name;
    }
    // and a driver that cannot be read is never taken as "no value" for undo
    sim::reset();
    sim::write([](sim::Machine& m) { m.nvdrs.fail["get"] = -1; });
    auto o = boost::originals({at(0x1057EB71, Val::D(1))});
    ASSERT_FALSE(o);
    EXPECT_NE(o.error().find("NVIDIA's driver answered status -1"), std::string::npos) << o.error();
    sim::write([](sim::Machine& m) {
        // The read failure is lifted so that the missing driver is the only cause left for the
        // second refusal.
        m.nvdrs.fail.clear();
        m.nvidia.installed = false;
    });
    EXPECT_FALSE(boost::originals({at(0x1057EB71, Val::D(1))}));
    EXPECT_EQ(open_sessions(), 0u);
}

TEST_F(DriverPlace, WriteAllRollsBackAcrossPlaces) {
    auto before = sim::to_json(sim::read([](const sim::Machine& m) { return m; }));
    // The third edit fails because the driver takes numbers and not text. By then one driver
    // setting and one registry value have been written, so the rollback has to cover both kinds of
    // place.
    auto err = boost::write_all({at(0x1057EB71, Val::D(1)), boost::hkcu("Software\\X", "A", Val::D(1)),
                                 at(0x20C1221E, Val::S("1")), boost::hkcu("Software\\X", "C", Val::D(1))});
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error(), "NVIDIA's driver would not take the change. Is the NVIDIA driver installed?");
    // the value that was absent is removed again; only the key Windows created for it stays
    auto after = sim::read([](const sim::Machine& m) { return m; });
    EXPECT_EQ(base()[0].value, 0u);
    EXPECT_TRUE(after.registry.at("hkcu\\software\\x").values.empty());
    // Taken out of the copy only, so that everything else can be compared with the state before.
    after.registry.erase("hkcu\\software\\x");
    EXPECT_EQ(sim::to_json(after), before);
}

TEST_F(DriverPlace, RefusedAccessIsNotAbsent) {
    sim::write([](sim::Machine& m) { sim::put(m, "HKCU\\Software\\Locked", "B", os::reg::dword(1)); });
    // The value is put in place first and the key locked afterwards, so there really is something
    // there that cannot be read.
    sim::write([](sim::Machine& m) { m.registry.at("hkcu\\software\\locked").deny = true; });
    auto r = boost::read_place(boost::hkcu("Software\\Locked", "B", {}));
    EXPECT_EQ(r.kind, boost::Reading::unreadable);
    EXPECT_EQ(r.why, "Access is denied. (os error 5)");
    // write_all does not overwrite a value it could not record first, so B is refused although the
    // edit itself is well formed. A must not remain either, since the call has to leave everything
    // or nothing.
    auto err = boost::write_all({boost::hkcu("Software\\X", "A", Val::D(1)), boost::hkcu("Software\\Locked", "B", Val::D(2))});
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error(), "Korvelin did not change B, because it cannot read the value there exactly (Access is denied. (os error 5)) "
                    "and could not put it back.");
    EXPECT_FALSE(boost::read_val(boost::hkcu("Software\\X", "A", {})));
}

}  // namespace
