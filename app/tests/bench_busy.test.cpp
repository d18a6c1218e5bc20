// The benchmark's game picker and busy-program list: classification, texts, order and limits, and
// closing only what the list offers.
#include <gtest/gtest.h>

#include <map>

#include "app/src/bench/busy.h"

namespace {

mon::Proc proc(std::string exe, float cpu, std::uint32_t mem, std::string name = "") {
    mon::Proc p;
    p.name = name.empty() ? exe.substr(0, exe.size() - 4) : name;
    p.exe = std::move(exe);
    p.cpu = cpu;
    p.mem_mb = mem;
    p.count = 1;
    return p;
}

mon::ProcTable table(std::vector<mon::Proc> procs) {
    mon::ProcTable t;
    t.procs = std::move(procs);
    return t;
}

TEST(BenchBusy, Classification) {
    struct Case {
        mon::Proc p;
        std::optional<std::string> why;  // nothing: not listed
        bool tick = false, can_close = false;
    };
    const Case cases[] = {
        {proc("Blender.exe", 12.4f, 300), "Using 12% of the processor.", true, true},
        {proc("a.exe", 12.5f, 10), "Using 12% of the processor.", true, true},  // an exact half to the even one
        {proc("b.exe", 13.5f, 10), "Using 14% of the processor.", true, true},
        {proc("c.exe", 8.0f, 10), "Using 8% of the processor.", true, true},
        {proc("d.exe", 7.9f, 1499), std::nullopt},
        {proc("e.exe", 0.0f, 1500), "Using 1.5 GB of memory.", true, true},
        {proc("chrome.exe", 2.0f, 700), "Using 0.7 GB of memory.", true, true},
        {proc("chrome.exe", 2.0f, 599), std::nullopt},
        {proc("obs64.exe", 0.0f, 90), "Recording in the background costs frames.", true, true},
        {proc("Discord.exe", 9.0f, 400), "Using 9% of the processor.", false, true},
        {proc("MsMpEngCP.exe", 40.0f, 300), std::nullopt},
        {proc("Korvelin.exe", 30.0f, 300), std::nullopt},
        {proc("System", 30.0f, 3000), std::nullopt},
        {proc("svchost.exe", 30.0f, 3000), std::nullopt},
        {proc("CS2.EXE", 90.0f, 4000), std::nullopt},  // the recorded game itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p.exe + " " + std::to_string(c.p.cpu));
        auto list = bench::heavy_apps(table({c.p}), "cs2.exe");
        if (!c.why) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].why, *c.why);
        EXPECT_EQ(list[0].tick, c.tick);
        EXPECT_EQ(list[0].can_close, c.can_close);
        EXPECT_EQ(list[0].exe, c.p.exe);
        EXPECT_EQ(list[0].name, c.p.name);
    }
}

TEST(BenchBusy, WindowsOwnBusyPartsAreNamedButNotOffered) {
    // the advisor knows Windows Update's worker as part of Windows
    auto list = bench::heavy_apps(table({proc("TiWorker.exe", 30.0f, 200), proc("TiWorker.exe", 1.0f, 20)}), "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].tick);
    EXPECT_FALSE(list[0].can_close);
    EXPECT_NE(list[0].why.find("Windows Update"), std::string::npos);
}

TEST(BenchBusy, AtMostEightInTableOrder) {
    std::vector<mon::Proc> procs;
    for (int i = 0; i < 10; ++i) procs.push_back(proc("busy" + std::to_string(i) + ".exe", 50.0f - float(i), 100));
    auto list = bench::heavy_apps(table(procs), "game.exe");
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front().exe, "busy0.exe");
    EXPECT_EQ(list.back().exe, "busy7.exe");
    // the answer's form, the processor share as the shortest f32
    EXPECT_EQ(bench::to_json(list[0]).dump(),
              R"({"name":"busy0","exe":"busy0.exe","cpu":50.0,"mem_mb":100,"why":"Using 50% of the processor.","tick":true,"can_close":true})");
}

TEST(BenchBusy, GameRows) {
    // Apex with only its second executable running, and Counter-Strike 2: both first, in catalogue order
    auto rows = bench::game_rows({"r5apex_dx12.exe", "cs2.exe"});
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[0], (bench::BenchGame{"cs2", "Counter-Strike 2", "cs2.exe", true}));
    EXPECT_EQ(rows[1], (bench::BenchGame{"apex", "Apex Legends", "r5apex_dx12.exe", true}));
    EXPECT_EQ(rows[2], (bench::BenchGame{"valorant", "Valorant", "VALORANT-Win64-Shipping.exe", false}));
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_FALSE(rows[i].running);
    EXPECT_EQ(bench::to_json(rows[0]).dump(), R"({"id":"cs2","name":"Counter-Strike 2","exe":"cs2.exe","running":true})");
}

TEST(BenchBusy, ClosesOnlyWhatTheListOffers) {
    std::vector<mon::Proc> procs{proc("OBS64.exe", 0.0f, 90), proc("TiWorker.exe", 30.0f, 200),
                                 proc("League of Legends.exe", 40.0f, 900), proc("Spotify.exe", 9.0f, 300)};
    std::vector<std::pair<std::string, bool>> killed;
    bench::ClosePorts ports;
    ports.table = [&] { return table(procs); };
    ports.taskkill = [&](std::string_view exe, bool force) { killed.emplace_back(exe, force); };
    ports.sleep = [](std::chrono::milliseconds) {};
    // obs64 survives; Spotify closes
    ports.find = [](const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (auto& n : names)
            if (n == "obs64.exe") out.push_back(n);
        return std::optional(out);
    };
    auto left = bench::close_busy({"obs64.exe", "tiworker.exe", "notepad.exe", "spotify.exe"}, false, "cs2.exe", ports);
    EXPECT_EQ(left, std::vector<std::string>{"OBS64.exe"});  // as the table writes it
    EXPECT_EQ(killed, (std::vector<std::pair<std::string, bool>>{{"OBS64.exe", false}, {"Spotify.exe", false}}));

    // the recorded game is never on the list, so never closed; force reaches taskkill
    killed.clear();
    bench::close_busy({"League of Legends.exe", "Spotify.exe"}, true, "league of legends.exe", ports);
    EXPECT_EQ(killed, (std::vector<std::pair<std::string, bool>>{{"Spotify.exe", true}}));

    // a process list that cannot be taken afterwards: nothing is reported as closed
    ports.find = [](const std::vector<std::string>&) { return std::optional<std::vector<std::string>>(); };
    EXPECT_EQ(bench::close_busy({"spotify.exe"}, false, "", ports), std::vector<std::string>{"Spotify.exe"});
    // nothing chosen: nothing run, nothing waited for
    killed.clear();
    EXPECT_TRUE(bench::close_busy({}, false, "", ports).empty());
    EXPECT_TRUE(killed.empty());
}

}  // namespace
