// The firmware table, version resources and device lists of the simulated PC read through the seam,
// whole and damaged.
#include <gtest/gtest.h>

#include "app/src/diag/smbios.h"
#include "app/src/diag/version_info.h"
#include "app/src/gear/commands.h"
#include "platform/os/firmware.h"
#include "platform/os/text.h"
#include "platform/os/version.h"
#include "platform/sim/machine.h"

namespace {

struct SimPc : ::testing::Test {
    void SetUp() override { sim::reset(); }
    void TearDown() override { sim::reset(); }
};

TEST_F(SimPc, SmbiosTableOfTheDefaultPc) {
    auto t = os::firmware::table(os::firmware::rsmb, 0, 1 << 20);
    ASSERT_TRUE(t);
    EXPECT_EQ(diag::memory_modules(*t), (std::vector<diag::MemoryModule>{{"DDR5", 16384, 6000, 4800},
                                                                         {"DDR5", 16384, 6000, 4800}}));
    EXPECT_FALSE(os::firmware::table(os::firmware::rsmb, 0, 100));  // larger than the caller allows
    EXPECT_FALSE(os::firmware::table(0x46494D52, 0, 1 << 20));      // another provider
    // any damaged byte gives some modules or none, never a read past the table (ASan watches)
    for (std::size_t i = 8; i < t->size(); ++i)
        for (std::uint8_t v : {0x00, 0x03, 0x7F, 0xFF}) {
            auto b = *t;
            b[i] = v;
            EXPECT_LE(diag::memory_modules(b).size(), 4u);
        }
    sim::write([](sim::Machine& m) { m.firmware.fails = true; });
    EXPECT_FALSE(os::firmware::table(os::firmware::rsmb, 0, 1 << 20));
}

TEST_F(SimPc, VersionResourcesOfRunningPrograms) {
    auto block = os::file_version_info("c:\\program files (x86)\\steam\\steam.exe", 4 << 20);
    ASSERT_TRUE(block);
    EXPECT_EQ(diag::version_translation(*block), "040904b0");
    EXPECT_EQ(diag::version_string(*block, "040904b0", "FileDescription"), u"Steam");
    EXPECT_EQ(diag::version_string(*block, "040904B0", "filedescription"), u"Steam");  // keys ignore case
    EXPECT_EQ(diag::version_string(*block, "040904b0", "ProductName"), u"Steam");
    EXPECT_EQ(diag::version_string(*block, "040904e4", "FileDescription"), std::nullopt);
    EXPECT_EQ(diag::version_string(*block, "040904b0", "CompanyName"), std::nullopt);
    auto root = diag::version_value(*block, "\\");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->bytes.size(), 52u);  // VS_FIXEDFILEINFO
    EXPECT_FALSE(os::file_version_info("C:\\Windows\\notepad.exe", 4 << 20));
    EXPECT_FALSE(os::file_version_info("c:\\program files (x86)\\steam\\steam.exe", 16));

    // another language's table is found through the translation
    sim::write([](sim::Machine& m) {
        m.versions.files.push_back({"C:\\Spiele\\spiel.exe", "Spiel – Übersicht", "Spiel", "1.2.3.4", "040704b0"});
    });
    auto de = os::file_version_info("C:\\Spiele\\spiel.exe", 4 << 20);
    ASSERT_TRUE(de);
    auto lang = diag::version_translation(*de);
    EXPECT_EQ(lang, "040704b0");
    EXPECT_EQ(os::to_utf8(*diag::version_string(*de, *lang, "FileDescription")), "Spiel – Übersicht");
}

TEST_F(SimPc, TruncatedVersionBlocksNeverReadPastTheEnd) {
    auto block = *os::file_version_info("C:\\Windows\\explorer.exe", 4 << 20);
    for (std::size_t n = 0; n < block.size(); ++n) {
        std::span<const std::uint8_t> cut(block.data(), n);
        // the root's own length passes the end: nothing at all
        EXPECT_FALSE(diag::version_string(cut, "040904b0", "FileDescription")) << n;
        EXPECT_FALSE(diag::version_translation(cut)) << n;
    }
    EXPECT_EQ(diag::version_string(block, "040904b0", "FileDescription"), u"Windows Explorer");
    // a child whose length runs past its parent is not followed
    auto bad = block;
    bad[0x5C] = 0xFF, bad[0x5D] = 0x7F;
    EXPECT_FALSE(diag::version_string(bad, "040904b0", "FileDescription"));
    // any damaged byte gives an answer or nothing, never a read past the block (ASan watches)
    for (std::size_t i = 0; i < block.size(); ++i)
        for (std::uint8_t v : {0x00, 0x01, 0xFF}) {
            auto b = block;
            b[i] = v;
            (void)diag::version_string(b, "040904b0", "FileDescription");
            (void)diag::version_translation(b);
        }
}

TEST_F(SimPc, GearOfTheDefaultPc) {
    auto d = gear::devices();
    EXPECT_EQ(gear::to_json(d).dump(),
              R"({"mice":[{"name":"G502 HERO Gaming Mouse","brand":"Logitech","app":"Logitech G HUB","vid":1133,)"
              R"("pid":49291,"link":"app:logitech"}],"keyboards":[{"name":"Razer Huntsman Mini","brand":"Razer",)"
              R"("app":"Razer Synapse","vid":5426,"pid":599,"link":"app:razer"}],"audio":[{"name":"HyperX Cloud II )"
              R"(Wireless","brand":"HyperX","app":"HyperX NGENUITY","vid":1008,"pid":395,"link":"app:hyperx"}]})");
}

TEST_F(SimPc, GearPropertiesPastTheBufferAreEmpty) {
    sim::write([](sim::Machine& m) {
        m.devices.list.clear();
        m.devices.list.push_back({"{4d36e96f-e325-11ce-bfc1-08002be10318}", {"HID\\VID_1532&PID_0099"}, "",
                                  std::string(1100, 'x'), std::string(600, 'y'), true});
    });
    auto d = gear::devices();
    ASSERT_EQ(d.mice.size(), 1u);
    EXPECT_EQ(d.mice[0].name, "Razer device");  // both names failed to fit: generic, so the brand form
    sim::write([](sim::Machine& m) { m.devices.fails = true; });
    auto none = gear::devices();
    EXPECT_TRUE(none.mice.empty() && none.keyboards.empty() && none.audio.empty());
}

}  // namespace
