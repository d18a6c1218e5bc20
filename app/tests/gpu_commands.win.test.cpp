// The graphics commands on a Windows PC that lists an NVIDIA card but has no NVIDIA driver (Wine has
// none): an NVIDIA adapter is put into the PCI device tree for the test, and every gpu_* command must
// answer its "no driver" form, change nothing and keep the journal.
#include <gtest/gtest.h>

#include "app/src/core/elevated.h"
#include "app/src/gpu/commands.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/facts.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/settings.h"
#include "platform/os/env.h"
#include "platform/os/registry.h"
#include "platform/tests/support/testing.h"

namespace {

using cmd::json;
using os::reg::Root;

constexpr const char* pci = "SYSTEM\\CurrentControlSet\\Enum\\PCI";
constexpr const char* device = "VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1";
constexpr const char* instance = "4&3a7c91d2&0&0008";
constexpr const char* card = "NVIDIA GeForce RTX 4070 SUPER";
const std::string no_driver = "NVIDIA's driver did not answer. Is the NVIDIA driver installed?";

cmd::Answer call(cmd::Work work, const char* name, json args = json::object()) {
    try {
        return work(cmd::Args(name, args));
    } catch (const cmd::ArgError& e) {
        return std::unexpected("argument " + e.key + ": " + e.reason);
    }
}
std::string failed(const cmd::Answer& a) { return a ? "answered " + a->dump() : a.error(); }

struct NvidiaCardNoDriver : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"KORVELIN_DATA", dir.path().string()};
    std::string device_key = std::string(pci) + "\\" + device;
    std::string key = device_key + "\\" + instance;
    bool had_device = false;

    void SetUp() override {
        had_device = os::reg::key_exists(Root::hklm, device_key);
        ASSERT_FALSE(os::reg::key_exists(Root::hklm, key)) << "this prefix has the test's card already";
        // as Windows lists a card its driver would serve: the display class, nvlddmkm, the INF's name
        ASSERT_TRUE(os::reg::set(Root::hklm, key, "ClassGUID", os::reg::sz("{4d36e968-e325-11ce-bfc1-08002be10318}")));
        ASSERT_TRUE(os::reg::set(Root::hklm, key, "Service", os::reg::sz("nvlddmkm")));
        ASSERT_TRUE(os::reg::set(Root::hklm, key, "DeviceDesc", os::reg::sz(std::string("@oem12.inf,%nvidia_dev.2783%;") + card)));
        core::elevated::set_exe(os::exe_dir() / "Korvelin.exe");
        gpu::forget_nvapi();
    }
    void TearDown() override {
        core::elevated::set_exe(std::nullopt);
        (void)os::reg::remove_key(Root::hklm, key);
        if (!had_device) (void)os::reg::remove_key(Root::hklm, device_key);
        gpu::forget_nvapi();
    }
};

TEST_F(NvidiaCardNoDriver, EveryGraphicsCommandAnswersItsNoDriverForm) {
    ASSERT_EQ(gpu::card_name(), card);
    ASSERT_EQ(gpu::nvapi(), nullptr);

    // the report: every game's profile sentence is the driver's, no switch can be used
    auto v = call(&gpu::gpu_view, "gpu_view");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ((*v)["vendor"], "nvidia");
    EXPECT_EQ((*v)["gpu"], card);
    EXPECT_EQ((*v)["vrr"], "unknown");
    EXPECT_EQ((*v)["note"], no_driver);
    EXPECT_EQ((*v)["guide"], json::array());
    ASSERT_EQ((*v)["games"].size(), 22u);
    for (auto& g : (*v)["games"]) {
        EXPECT_EQ(g["profile"], no_driver) << g["id"];
        EXPECT_FALSE(g["can"]) << g["id"];
        EXPECT_FALSE(g["on"]) << g["id"];
    }

    // the switch and the cap: refused by the guard, the journal never written
    EXPECT_EQ(failed(call(&gpu::gpu_game, "gpu_game", {{"id", "dota2"}, {"on", true}})), no_driver);
    EXPECT_EQ(failed(call(&gpu::gpu_cap, "gpu_cap", {{"id", "cs2"}, {"fps", 141}})), no_driver);
    EXPECT_EQ(failed(call(&gpu::gpu_cap, "gpu_cap", {{"id", "cs2"}, {"fps", nullptr}})), no_driver);
    auto off = call(&gpu::gpu_game, "gpu_game", {{"id", "dota2"}, {"on", false}});
    ASSERT_TRUE(off) << off.error();
    EXPECT_EQ(*off, "Already off.");
    EXPECT_FALSE(std::filesystem::exists(dir / "gpu.json"));

    // a game that is on stays on, with its record, while the driver is away
    gpu::Store journal;
    journal.games["dota2"] =
        gpu::Rec{{gpu::Prof{"Dota 2", false, {{gpu::power_mode, gpu::State::Unset()}}}}, gpu::vsync_on, 141, 7};
    ASSERT_TRUE(gpu::save(journal));
    EXPECT_EQ(failed(call(&gpu::gpu_game, "gpu_game", {{"id", "dota2"}, {"on", false}})), no_driver);
    EXPECT_EQ(failed(call(&gpu::gpu_cap, "gpu_cap", {{"id", "dota2"}, {"fps", nullptr}})), no_driver);
    EXPECT_EQ(gpu::load(), journal);
    v = call(&gpu::gpu_view, "gpu_view");
    ASSERT_TRUE(v);
    for (auto& g : (*v)["games"])
        if (g["id"] == "dota2") {
            EXPECT_TRUE(g["on"]);
            EXPECT_EQ(g["cap"], 141);
            EXPECT_EQ(g["profile"], no_driver);
        }

    // the checkup's rows: the card is listed but Windows has no device node for it, and G-SYNC cannot be read
    auto rows = call(&gpu::gpu_checks, "gpu_checks");
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]["id"], "rebar");
    EXPECT_EQ((*rows)[0]["state"], "info");
    EXPECT_EQ((*rows)[0]["found"], "Korvelin could not tell");
    EXPECT_EQ((*rows)[1]["id"], "vrr");
    EXPECT_TRUE((*rows)[1]["found"].get<std::string>().starts_with("Korvelin cannot read this here")) << (*rows)[1]["found"];
    EXPECT_EQ((*rows)[1]["fix"], "Check it in your graphics card's app.");

    // the comparison: the driver's sentence inside the answer
    auto c = call(&gpu::gpu_compare, "gpu_compare");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (json{{"ok", false}, {"note", "NVIDIA's driver did not answer."}, {"source", ""},
                        {"rows", json::array()}, {"others", json::array()}}));

    // the import needs no driver at all
    auto nip = call(&gpu::gpu_nip, "gpu_nip", {{"text", testing_support::fixture("app/tests/data/nip/export-three-profiles.nip")}});
    ASSERT_TRUE(nip) << nip.error();
    EXPECT_TRUE((*nip)["ok"]);
    EXPECT_EQ((*nip)["source"], "Base Profile");
    EXPECT_EQ((*nip)["rows"].size(), 13u);
}

}  // namespace
