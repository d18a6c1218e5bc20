// The elevated worker's request: its JSON form, the strict parse and the safety check, over facts given
// by the test.
#include <gtest/gtest.h>

#include "app/src/boost/admin.h"
#include "app/src/boost/catalogue.h"
#include "platform/os/hex.h"

using boost::Edit;
using boost::Op;
using boost::Request;
using boost::Val;

namespace {

// Registry key of the wired card that pc() describes: its Nic carries the id "0001", so edits
// under this path are the ones the nic cases can match.
const std::string card0001 = std::string(boost::net_class_key) + "\\0001";

// Fixed facts of an imaginary PC, so the expected answers do not depend on the machine running the
// tests. The tests change copies of it to show what a different build or a missing card does to
// the answer.
boost::Facts pc() {
    boost::Facts f;
    // High enough for the widgets boost, which the build 19045 further down is not.
    f.build = 22631;
    f.gpu = "NVIDIA GeForce RTX 4070";
    f.gpus = {"PCI\\VEN_10DE&DEV_2786\\4&1"};
    // The listed properties decide what the nic boost may touch: *EEE is here and passes, ULPMode
    // is not and is refused. PnPCapabilities passes without being listed.
    f.wired = boost::Nic{"0001", "Intel", {{"*EEE", Val::S("1")}, {"GigaLite", Val::D(1)}}, true};
    return f;
}

// An empty optional stands for removing the value, which travels through the same request as a
// write.
Edit mpo(std::optional<Val> v) { return boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", std::move(v)); }
// The game's file name is part of the key path, so the safety check can tell cs2.exe from a game
// outside the plan by the place alone.
Edit ifeo(const char* exe, std::optional<Val> v) {
    return boost::hklm(std::string("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\") + exe +
                           "\\PerfOptions",
                       "CpuPriorityClass", std::move(v));
}

// The text is compared character for character and then parsed back, so a change to the key order
// or to the nesting fails here even if writer and parser still agree with each other.
TEST(AdminRequest, JsonForm) {
    Request r{{{"mpo", {mpo(Val::D(5))}}}, true};
    auto text = boost::request_json(r);
    EXPECT_EQ(text, R"([[{"id":"mpo","edits":[{"lm":true,"path":"SOFTWARE\\Microsoft\\Windows\\Dwm","name":"OverlayTestMode","val":{"D":5}}]}],true])");
    EXPECT_EQ(boost::request_json({{}, true}), "[[],true]");
    auto back = boost::parse_request(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ops, r.ops);
    EXPECT_TRUE(back->restore);
    // Hex must give back the same text, including the quotes and doubled backslashes of the JSON.
    EXPECT_EQ(*os::unhex(os::hex(text)), text);
}

TEST(AdminRequest, StrictParse) {
    // The smallest valid request: the array has exactly two elements, the operations and the
    // restore flag, and both must be written out even when there is nothing to do.
    EXPECT_TRUE(boost::parse_request("[[],false]"));
    EXPECT_TRUE(boost::parse_request(" [ [ ] , true ] \n"));
    EXPECT_TRUE(boost::parse_request(R"([[{"edits":[],"id":"mpo","extra":1}],true])"));  // an unknown op key is ignored
    // Each text breaks one rule: a wrong number of elements, a wrong type, trailing text, a
    // missing or repeated key, or bytes that are not UTF-8. One bad operation refuses the whole
    // request rather than being skipped.
    const char* refused[] = {
        "[[]]", "[[],true,1]", R"({"a":1})", "[[],1]", "[{},true]", "[[],true] x", "",
        R"([[{"id":"mpo"}],true])",                            // no edits
        R"([[{"edits":[]}],true])",                            // no id
        R"([[{"id":"mpo","id":"mpo","edits":[]}],true])",      // a key twice
        R"([[{"id":5,"edits":[]}],true])",
        R"([[{"id":"mpo","edits":[{"lm":true,"path":"p"}]}],true])",  // a malformed Edit
        "[[\"\xFF\"],true]",                                   // not UTF-8
    };
    for (auto* t : refused) EXPECT_FALSE(boost::parse_request(t)) << t;
}

TEST(AdminSafety, WhatPassesAndWhatIsRefused) {
    auto f = pc();
    // Each of these operations passes when sent alone, so the refusal comes from the list as a
    // whole.
    std::vector<Op> sixteen(16, Op{"mpo", {mpo(Val::D(5))}});
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool allowed;
    };
    // An operation passes when its boost is an admin one and every edit fits that boost's places,
    // value type and permitted numbers. The numbers differ by boost: mpo takes 123, priority takes
    // 2 and 3 but not 4, msi takes 0 but not 2. A nic value may be digits as text, so "1024"
    // passes while "12345" and "1a" do not.
    const Case cases[] = {
        {"no operations", {}, true},
        {"a planned value", {{"mpo", {mpo(Val::D(5))}}}, true},
        {"any number at an open place", {{"mpo", {mpo(Val::D(123))}}}, true},
        {"removing the value", {{"mpo", {mpo(std::nullopt)}}}, true},
        {"a place named in other letter case", {{"mpo", {boost::hklm("software\\microsoft\\windows\\DWM", "overlaytestmode", Val::D(5))}}}, true},
        {"16 operations", sixteen, false},
        {"an operation without edits", {{"mpo", {}}}, false},
        {"not an admin boost", {{"mouse", {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0"))}}}, false},
        {"an unknown boost", {{"zzz", {mpo(Val::D(5))}}}, false},
        {"a place of another boost", {{"hags", {mpo(Val::D(5))}}}, false},
        {"a text where the plan writes a number", {{"mpo", {mpo(Val::S("5"))}}}, false},
        {"the same place under HKCU", {{"mpo", {boost::hkcu("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::D(5))}}}, false},
        {"more edits than the plans have", {{"mpo", {mpo(Val::D(5)), mpo(Val::D(5))}}}, false},
        {"high priority", {{"priority", {ifeo("cs2.exe", Val::D(3)), ifeo("r5apex.exe", std::nullopt)}}}, true},
        {"normal priority put back", {{"priority", {ifeo("cs2.exe", Val::D(2))}}}, true},
        {"realtime priority", {{"priority", {ifeo("cs2.exe", Val::D(4))}}}, false},
        {"another game's priority", {{"priority", {ifeo("valorant.exe", Val::D(3))}}}, false},
        {"MSI mode off", {{"msi", {boost::hklm("SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10DE&DEV_2786\\4&1\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties", "MSISupported", Val::D(0))}}}, true},
        {"MSI mode 2", {{"msi", {boost::hklm("SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10DE&DEV_2786\\4&1\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties", "MSISupported", Val::D(2))}}}, false},
        {"MSI mode on another device", {{"msi", {boost::hklm("SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_0001\\1\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties", "MSISupported", Val::D(1))}}}, false},
        {"GPU scheduling 3", {{"hags", {boost::hklm("SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", Val::D(3))}}}, false},
        {"a driver setting at any number", {{"nvidia", {boost::hklm("NVIDIA driver profile", "0x1057eb71", Val::D(77))}}}, true},
        {"the shader cache through nvidia", {{"nvidia", {boost::hklm("NVIDIA driver profile", "0x00ac8497", Val::D(1))}}}, false},
        {"the driver place spelt in lower case", {{"nvidia", {boost::hklm("nvidia driver profile", "0x1057eb71", Val::D(1))}}}, false},
        {"nic: 0", {{"nic", {boost::hklm(card0001, "*EEE", Val::S("0"))}}}, true},
        {"nic: 48", {{"nic", {boost::hklm(card0001, "*EEE", Val::S("48"))}}}, true},
        {"nic: 1024 at PnPCapabilities", {{"nic", {boost::hklm(card0001, "PnPCapabilities", Val::S("1024"))}}}, true},
        {"nic: 12345", {{"nic", {boost::hklm(card0001, "*EEE", Val::S("12345"))}}}, false},
        {"nic: 1a", {{"nic", {boost::hklm(card0001, "*EEE", Val::S("1a"))}}}, false},
        {"nic: a property the card does not have", {{"nic", {boost::hklm(card0001, "ULPMode", Val::D(0))}}}, false},
        {"digits outside nic", {{"mpo", {mpo(Val::S("5"))}}}, false},
    };
    // The restore flag is true throughout, so the operations alone decide the result.
    for (auto& c : cases) EXPECT_EQ(boost::request_allowed({c.ops, true}, f), c.allowed) << c.name;

    // widgets need Windows 11, the graphics boosts a card
    boost::Facts win10 = f;
    // Only the build differs from f, so the widgets edit that passes there must fail here because
    // of the Windows version.
    win10.build = 19045;
    Op widgets{"widgets", {boost::hklm("SOFTWARE\\Policies\\Microsoft\\Dsh", "AllowNewsAndInterests", Val::D(0))}};
    EXPECT_TRUE(boost::op_allowed(widgets, f));
    EXPECT_FALSE(boost::op_allowed(widgets, win10));
    boost::Facts no_card = f;
    // Both the card's name and its device list are emptied, as on a PC where no graphics card was
    // found.
    no_card.gpu.clear();
    no_card.gpus.clear();
    EXPECT_FALSE(boost::op_allowed({"nvidia", {boost::hklm("NVIDIA driver profile", "0x1057eb71", Val::D(1))}}, no_card));
}

// Ties the safety check to the plans: a new level or value that the check does not know fails
// here, before the worker can refuse it on a user's PC.
TEST(AdminSafety, EveryLevelOfABoostIsAllowed) {
    auto f = pc();
    for (auto& b : boost::catalogue()) {
        if (!b.admin) continue;
        auto n = boost::levels(b.id).size();
        // Levels count from 1. A boost with three levels runs 1, 2, 3; one without levels has n =
        // 0 and runs once with level 0.
        for (std::size_t l = n ? 1 : 0; l <= n; ++l) {
            auto p = boost::plan(b.id, f, {}, std::uint8_t(l));
            // Stops the test if there is no plan, because the next line dereferences it.
            ASSERT_TRUE(p) << b.id;
            EXPECT_TRUE(boost::op_allowed({std::string(b.id), *p}, f)) << b.id << " " << l;
        }
    }
}

}  // namespace
