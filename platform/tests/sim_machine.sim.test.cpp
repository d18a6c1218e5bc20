// The simulated PC's own behaviour: persistence shared between processes, refused keys.
#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

using testing_support::TempDir;

namespace {

// The simulated machine is shared by the whole process, so each test resets it, or its denied keys
// and attached file would carry over into the next one.
struct SimMachine : ::testing::Test {
    void TearDown() override { sim::reset(); }
};

TEST_F(SimMachine, JsonRoundTripKeepsEverything) {
    auto m = sim::default_pc();
    sim::put(m, "HKLM\\SOFTWARE\\Test", "Bin", os::reg::binary({0, 255}));
    // Registry entries are keyed by lower-cased path. The put above was given mixed case and lands
    // in this same entry, which is why the checks below find both the bytes and the flag under one
    // lower-case key.
    m.registry[os::ascii_lower("HKLM\\SOFTWARE\\Test")].deny = true;
    // optional fields emptied where their defaults hold a value, and one set where they do not
    m.defender.service.reset();
    m.sensors.gpus[0].temp_c.reset();
    m.clock.today = sim::SimDate{2024, 3, 2};
    auto back = sim::from_json(sim::to_json(m));
    // Comparing the two texts covers every field that is written out, but a field left out of both
    // would go unnoticed; the direct checks that follow look at the restored object itself.
    EXPECT_EQ(sim::to_json(back), sim::to_json(m));
    EXPECT_TRUE(back.registry.at("hklm\\software\\test").deny);
    EXPECT_EQ(back.registry.at("hklm\\software\\test").values[0].data, (std::vector<std::uint8_t>{0, 255}));
    EXPECT_FALSE(back.defender.service);
    EXPECT_FALSE(back.sensors.gpus[0].temp_c);
    EXPECT_EQ(back.clock.today->day, 2);
    EXPECT_EQ(back.firmware.smbios, m.firmware.smbios);
}

TEST_F(SimMachine, MissingFieldsKeepTheirDefaultsAndByteFieldsAreHex) {
    // Two hex digits make one byte: 00 03 05 00 becomes {0, 3, 5, 0}.
    auto m = sim::from_json(R"({"defender": {"scans": 3}, "firmware": {"smbios": "00030500"}})");
    EXPECT_EQ(m.defender.scans, 3u);
    EXPECT_EQ(m.defender.service, 4u);  // absent: the field's default
    EXPECT_EQ(m.firmware.smbios, (std::vector<std::uint8_t>{0, 3, 5, 0}));
    // The letter g is no hex digit, so the whole load throws instead of keeping a partial field.
    EXPECT_THROW(sim::from_json(R"({"firmware": {"smbios": "0g"}})"), std::runtime_error);
    EXPECT_THROW(sim::from_json(R"({"defender": {"scans": 1, "scans": 2}})"), std::runtime_error);  // the one JSON policy
}

TEST_F(SimMachine, FileBackedChangesReachAnotherReader) {
    TempDir d;
    auto file = d / "sim-machine.json";
    // Attaching to a path with no file yet writes one at once, before any change is made.
    sim::attach(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The change goes through to the file without a separate save, so parsing the file right after
    // must show 5.
    ASSERT_TRUE(os::reg::set(os::reg::Root::hkcu, "Software\\K", "V", os::reg::dword(5)));
    // what another process would load from the file
    auto other = sim::from_json(*os::read_file(file));
    auto* v = sim::find(other, "HKCU\\Software\\K", "V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(os::reg::as_dword(os::reg::Value{v->type, v->data}), 5u);
    // and a change written by another process is seen here
    sim::put(other, "HKCU\\Software\\K", "V", os::reg::dword(6));
    ASSERT_TRUE(os::write_replace(file, sim::to_json(other)));
    // The 5 set through the seam earlier must not be served from memory: the read has to notice
    // the replaced file and return 6.
    EXPECT_EQ(os::reg::get_dword(os::reg::Root::hkcu, "Software\\K", "V"), 6u);
}

// The damaged text survives under the added .bad ending, while the program goes on with a default
// machine, recognised here by its Windows version key.
TEST_F(SimMachine, UnreadableFileIsKeptAsideAndReplacedByTheDefault) {
    TempDir d;
    testing_support::write(d / "sim-machine.json", "{not json");
    sim::attach(d / "sim-machine.json");
    EXPECT_EQ(*os::read_file(d / "sim-machine.json.bad"), "{not json");
    EXPECT_TRUE(os::reg::key_exists(os::reg::Root::hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
}

TEST_F(SimMachine, DeniedKeysRefuseEveryAccessBelowThem) {
    // Inner is put straight into the machine and only its parent is marked, so the refusal seen
    // below must come from looking up the path, not from a flag on Inner itself.
    sim::write([](sim::Machine& m) {
        sim::put(m, "HKLM\\SOFTWARE\\Locked\\Inner", "V", os::reg::dword(1));
        m.registry[os::ascii_lower("HKLM\\SOFTWARE\\Locked")].deny = true;
    });
    auto r = os::reg::get(os::reg::Root::hklm, "SOFTWARE\\Locked\\Inner", "V");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, os::ACCESS_DENIED);
    // The marked key refuses too, and refuses writing as well as reading.
    EXPECT_FALSE(os::reg::set(os::reg::Root::hklm, "SOFTWARE\\Locked", "W", os::reg::dword(1)));
}

TEST_F(SimMachine, KnownFoldersLieBelowTheDrive) {
    TempDir d;
    // Moving the drive moves the known folders with it, so a test can keep them inside its own
    // temporary folder.
    sim::write([&](sim::Machine& m) { m.drive = d.path().string(); });
    EXPECT_EQ(*os::known_folder(os::Folder::documents), d.path() / "Users/Player/Documents");
}

}  // namespace
