// Edit values: their JSON form, the driver setting names, places, and the registry primitives. The
// registry cases run against the simulated PC on Linux and against Wine's real registry on Windows.
#include <gtest/gtest.h>

#include "app/src/boost/edit.h"
#include "app/src/boost/power.h"
#include "platform/os/env.h"
#include "platform/os/json.h"
#include "platform/os/registry.h"

namespace reg = os::reg;
using boost::Edit;
using boost::Val;

namespace {

std::optional<Edit> read_edit(std::string_view text) {
    auto j = os::json::read(text);
    if (!j) return std::nullopt;
    return boost::edit_from(*j);
}

TEST(EditJson, RoundTripsEachKind) {
    const Edit cases[] = {
        boost::hkcu("Control Panel\\Mouse", "MouseSpeed", Val::S("0")),
        boost::hklm("SOFTWARE\\Policies\\Microsoft\\Dsh", "AllowNewsAndInterests", Val::D(4294967295u)),
        boost::hkcu("Software\\X", "", Val::B({3, 0, 255})),
        boost::hkcu("Software\\X", "Empty", Val::B({})),
        boost::hklm("NVIDIA driver profile", "0x1057eb71", std::nullopt),
        boost::hkcu("Software\\X", "Grüße", Val::S("✓ \"quoted\"")),
    };
    for (auto& e : cases) {
        auto text = boost::edit_json(e).dump();
        auto back = read_edit(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, e) << text;
    }
    EXPECT_EQ(boost::edit_json(cases[0]).dump(),
              R"({"lm":false,"path":"Control Panel\\Mouse","name":"MouseSpeed","val":{"S":"0"}})");
    EXPECT_EQ(boost::edit_json(cases[4]).dump(), R"({"lm":true,"path":"NVIDIA driver profile","name":"0x1057eb71","val":null})");
}

TEST(EditJson, ReadingRules) {
    // accepted: keys in any order, an unknown key, a missing val
    auto e = read_edit(R"({"val":{"D":7},"name":"n","x":[1,{}],"path":"p","lm":true})");
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, boost::hklm("p", "n", Val::D(7)));
    auto none = read_edit(R"({"lm":false,"path":"p","name":"n"})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->val);

    const char* refused[] = {
        R"({"path":"p","name":"n","val":null})",                     // no lm
        R"({"lm":false,"name":"n","val":null})",                     // no path
        R"({"lm":false,"path":"p","val":null})",                     // no name
        R"({"lm":false,"lm":true,"path":"p","name":"n"})",           // a key twice
        R"({"lm":"false","path":"p","name":"n"})",                   // wrong type
        R"({"lm":false,"path":"p","name":"n","val":{"D":4294967296}})",
        R"({"lm":false,"path":"p","name":"n","val":{"D":-1}})",
        R"({"lm":false,"path":"p","name":"n","val":{"D":1.0}})",
        R"({"lm":false,"path":"p","name":"n","val":{"D":"1"}})",
        R"({"lm":false,"path":"p","name":"n","val":{"B":[0,256]}})",
        R"({"lm":false,"path":"p","name":"n","val":{"B":"00"}})",
        R"({"lm":false,"path":"p","name":"n","val":{"S":1}})",
        R"({"lm":false,"path":"p","name":"n","val":{"X":1}})",
        R"({"lm":false,"path":"p","name":"n","val":{"D":1,"S":"a"}})",
        R"({"lm":false,"path":"p","name":"n","val":{"D":1,"D":2}})",
        R"({"lm":false,"path":"p","name":"n","val":{}})",
        R"({"lm":false,"path":"p","name":"n","val":"D"})",
        R"({"lm":false,"path":"p","name":"n"} x)",
        R"([{"lm":false,"path":"p","name":"n"}])",
    };
    for (auto* t : refused) EXPECT_FALSE(read_edit(t)) << t;
}

TEST(EditPlaces, DriverSettingNames) {
    struct Case {
        const char* name;
        bool known;
        std::uint32_t id;
    };
    const Case cases[] = {
        {"0x1057eb71", true, 0x1057EB71}, {"0x1057EB71", true, 0x1057EB71}, {"1057EB71", true, 0x1057EB71},
        {"0x0x1057eb71", true, 0x1057EB71}, {"0x001057eb71", true, 0x1057EB71}, {"+1057eb71", true, 0x1057EB71},
        {"0x00ac8497", true, 0x00AC8497},   {"0X1057EB71", false, 0},         {"0x", false, 0},
        {"0x1G", false, 0},                 {"", false, 0},                   {"0x100000000", false, 0},
        {"0x12345678", false, 0x12345678},  // well formed, but no boost writes it
    };
    for (auto& c : cases) {
        auto r = boost::nvidia_id(c.name);
        EXPECT_EQ(r.known, c.known) << c.name;
        if (c.id) { EXPECT_EQ(r.id, c.id) << c.name; }
    }
    EXPECT_EQ(boost::nvidia_name(0x00AC8497), "0x00ac8497");
}

TEST(EditPlaces, SamePlace) {
    auto a = boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::D(5));
    EXPECT_TRUE(boost::same_place(a, boost::hklm("software\\microsoft\\windows\\DWM", "overlaytestmode", std::nullopt)));
    EXPECT_FALSE(boost::same_place(a, boost::hkcu("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", Val::D(5))));
    EXPECT_FALSE(boost::same_place(a, boost::hklm("SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMod", Val::D(5))));
    // the driver place is written only under its exact path, so a lower-case spelling is another place
    auto drv = boost::hklm("NVIDIA driver profile", "0x1057eb71", Val::D(1));
    EXPECT_TRUE(boost::same_place(drv, boost::hklm("NVIDIA driver profile", "0x1057EB71", Val::D(0))));
    EXPECT_FALSE(boost::same_place(drv, boost::hklm("nvidia driver profile", "0x1057eb71", Val::D(1))));
    EXPECT_TRUE(boost::is_driver(drv));
    EXPECT_FALSE(boost::is_driver(boost::hklm("nvidia driver profile", "0x1057eb71", Val::D(1))));
}

TEST(PowerPlanGuids, TextAndParse) {
    for (auto t : {boost::plan_balanced, boost::plan_high, boost::plan_ultimate, boost::plan_saver}) {
        auto g = boost::parse_guid(t);
        ASSERT_TRUE(g) << t;
        EXPECT_EQ(boost::guid_text(*g), t);
    }
    // the first three fields are numbers (stored little-endian), the last eight bytes as they stand
    boost::Guid g = {0x22, 0x42, 0x1b, 0x38, 0x94, 0xf6, 0xf0, 0x41, 0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e};
    EXPECT_EQ(boost::guid_text(g), boost::plan_balanced);
    EXPECT_EQ(*boost::parse_guid("381B4222-F694-41F0-9685-FF5BB260DF2E"), g);
    const char* refused[] = {"381b4222-f694-41f0-9685-ff5bb260df2",   "381b4222-f694-41f0-9685-ff5bb260df2ee",
                             "{381b4222-f694-41f0-9685-ff5bb260df2e}", "381b4222f-694-41f0-9685-ff5bb260df2e",
                             "381b4222-f694-41f0-9685-ff5bb260df2g",   "381b4222-f694-41f0-9685-ff5bb260dfé"};
    for (auto* t : refused) EXPECT_FALSE(boost::parse_guid(t)) << t;
}

// The registry primitives, on a key of this test process.
struct EditRegistry : ::testing::Test {
    std::string base = "Software\\KorvelinBoostTests\\" + std::to_string(os::process_id());
    // only this process's key: test cases run side by side in their own processes
    void TearDown() override { (void)reg::remove_key(reg::Root::hkcu, base); }
    Edit at(const std::string& name, std::optional<Val> v = std::nullopt) { return boost::hkcu(base, name, std::move(v)); }
};

TEST_F(EditRegistry, ReadsOnlyWhatTheModelHolds) {
    std::vector<std::uint8_t> big(4097, 7), max(4096, 7);
    struct Case {
        const char* name;
        reg::Value raw;
        std::optional<Val> display;   // read_val
        boost::Reading::Kind exact;   // read_place
    };
    using K = boost::Reading::Kind;
    const Case cases[] = {
        {"Dword", reg::dword(7), Val::D(7), K::value},
        {"Dword3", {reg::type::dword, {1, 2, 3}}, std::nullopt, K::unreadable},
        {"Dword8", {reg::type::dword, {1, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt, K::unreadable},
        {"Qword", reg::qword(1), std::nullopt, K::unreadable},
        {"Multi", reg::multi_sz({"a", "b"}), std::nullopt, K::unreadable},
        {"Big", reg::binary(big), std::nullopt, K::unreadable},
        {"Max", reg::binary(max), Val::B(max), K::value},
        {"EmptyBin", reg::binary({}), Val::B({}), K::value},
        {"Text", reg::sz("Grüße"), Val::S("Grüße"), K::value},
        {"NoNul", {reg::type::sz, {'a', 0, 'b', 0}}, Val::S("ab"), K::unreadable},
        {"Embedded", {reg::type::sz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, Val::S("a"), K::unreadable},
        {"Expand", reg::sz("%TEMP%", reg::type::expand_sz), Val::S("%TEMP%"), K::unreadable},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reg::set(reg::Root::hkcu, base, c.name, c.raw));
        EXPECT_EQ(boost::read_val(at(c.name)), c.display);
        auto r = boost::read_place(at(c.name));
        auto exact = c.exact;
        // Wine's registry adds the missing NUL of a text when it stores it, Windows does not: what counts
        // is whether the bytes as the registry gives them back are exactly the text and one NUL
        if (std::string_view(c.name) == "NoNul" && reg::get(reg::Root::hkcu, base, c.name)->data.size() == 6)
            exact = K::value;
        EXPECT_EQ(r.kind, exact);
        if (exact == K::unreadable) { EXPECT_FALSE(r.why.empty()); }
    }
    EXPECT_EQ(boost::read_place(at("Missing")).kind, K::absent);
    EXPECT_EQ(boost::read_place(boost::hkcu(base + "\\No\\Such\\Key", "X", std::nullopt)).kind, K::absent);
}

TEST_F(EditRegistry, UnreadableOriginalsAreRefusedNotRecordedAsAbsent) {
    ASSERT_TRUE(reg::set(reg::Root::hkcu, base, "Q", reg::qword(5)));
    auto o = boost::originals({at("Fresh", Val::D(1)), at("Q", Val::D(1))});
    ASSERT_FALSE(o);
    EXPECT_NE(o.error().find("Korvelin did not change Q, because it cannot read the value there exactly"), std::string::npos)
        << o.error();
    // and write_all writes nothing at all then
    EXPECT_FALSE(boost::write_all({at("Fresh", Val::D(1)), at("Q", Val::D(1))}));
    EXPECT_FALSE(reg::get(reg::Root::hkcu, base, "Fresh"));
    EXPECT_EQ(reg::get(reg::Root::hkcu, base, "Q")->type, reg::type::qword);
}

// read the original, write a new value, write the original back: the value is byte for byte as before
TEST_F(EditRegistry, ExactUndoForEachKind) {
    struct Case {
        const char* name;
        std::optional<reg::Value> before;
        Val next;
    };
    const Case cases[] = {
        {"D", reg::dword(0x12345678), Val::S("0")},
        {"S", reg::sz("Grüße ✓"), Val::D(0)},
        {"EmptyS", reg::sz(""), Val::S("x")},
        {"B", reg::binary({2, 0, 0, 0, 255}), Val::B({3})},
        {"EmptyB", reg::binary({}), Val::D(1)},
        {"Absent", std::nullopt, Val::D(24)},
        {"", reg::sz("the default value"), Val::S("")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reg::create_key(reg::Root::hkcu, base));
        if (c.before) { ASSERT_TRUE(reg::set(reg::Root::hkcu, base, c.name, *c.before)); }
        auto orig = boost::originals({at(c.name, c.next)});
        ASSERT_TRUE(orig) << orig.error();
        ASSERT_TRUE(boost::write_val(at(c.name, c.next)));
        EXPECT_EQ(boost::read_val(at(c.name)), c.next);
        ASSERT_TRUE(boost::write_val((*orig)[0]));
        auto now = reg::get(reg::Root::hkcu, base, c.name);
        if (c.before) {
            ASSERT_TRUE(now);
            EXPECT_EQ(*now, *c.before);
        } else {
            ASSERT_FALSE(now);
            EXPECT_EQ(now.error().code, os::FILE_NOT_FOUND);
        }
    }
    // a value under a key that does not exist yet: the chain of keys is created
    ASSERT_TRUE(boost::write_val(boost::hkcu(base + "\\A\\B", "X", Val::S(""))));
    EXPECT_EQ(reg::get(reg::Root::hkcu, base + "\\A\\B", "X")->data, (std::vector<std::uint8_t>{0, 0}));
    // removing what is not there succeeds
    EXPECT_TRUE(boost::write_val(boost::hkcu(base + "\\Nowhere", "X", std::nullopt)));
    EXPECT_TRUE(boost::write_val(at("NotThere")));
}

TEST_F(EditRegistry, WriteAllPutsBackWhatItWroteBeforeAFailure) {
    ASSERT_TRUE(reg::set(reg::Root::hkcu, base, "First", reg::dword(1)));
    // an S on the driver place fails before anything is sent to the driver; without a driver (Wine) its
    // original cannot be read, and then nothing is written at all
    std::vector<Edit> edits = {at("First", Val::D(2)), boost::hklm("NVIDIA driver profile", "0x1057eb71", Val::S("1")),
                               at("Third", Val::D(3))};
    auto done = boost::write_all(edits);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error() == "NVIDIA's driver would not take the change. Is the NVIDIA driver installed?" ||
                done.error().starts_with("Korvelin did not change 0x1057eb71, because it cannot read the value there exactly"))
        << done.error();
    EXPECT_EQ(reg::get_dword(reg::Root::hkcu, base, "First"), 1u);
    EXPECT_FALSE(reg::get(reg::Root::hkcu, base, "Third"));
    EXPECT_TRUE(boost::write_all({at("First", Val::D(2)), at("Third", Val::D(3))}));
    EXPECT_EQ(reg::get_dword(reg::Root::hkcu, base, "First"), 2u);
    EXPECT_EQ(reg::get_dword(reg::Root::hkcu, base, "Third"), 3u);
}

}  // namespace
