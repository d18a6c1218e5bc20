/*
 * Pins down the game list: its size and ends, ids and executable names that no two games share,
 * and the two lookups. The id lookup must match exactly, while the executable lookup ignores ASCII
 * case but wants the bare file name, with its extension and without a path or trailing space. Both
 * answer null for a miss.
 */
#include "app/src/games/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/os/text.h"

namespace {

TEST(Catalogue, OrderAndInvariants) {
    auto all = games::all();
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front().id, "valorant");
    EXPECT_EQ(all.back().id, "warthunder");
    std::set<std::string> ids, exes;
    for (auto& g : all) {
        EXPECT_TRUE(ids.insert(std::string(g.id)).second) << g.id;
        EXPECT_FALSE(g.exes.empty());
        // Names are lowered before they enter the one set shared by all games, because find_by_exe
        // ignores case: entries differing only in capitals would be the same name to it.
        for (auto e : g.exes) EXPECT_TRUE(exes.insert(os::ascii_lower(e)).second) << e;
    }
    EXPECT_EQ(games::find("cs2")->steam_app, 730u);
    EXPECT_EQ(games::find("dota2")->steam_app, 570u);
    EXPECT_EQ(games::find("deadlock")->steam_app, 1422450u);
    EXPECT_FALSE(games::find("valorant")->steam_app);
}

TEST(Catalogue, FindById) {
    EXPECT_EQ(games::find("cs2")->name, "Counter-Strike 2");
    for (auto* bad : {"CS2", " cs2", "cs2 ", ""}) EXPECT_EQ(games::find(bad), nullptr) << bad;
}

TEST(Catalogue, FindByExecutable) {
    struct Case {
        const char* exe;
        const char* id;
    };
    const Case cases[] = {
        {"CS2.EXE", "cs2"},
        {"Cs2.Exe", "cs2"},
        {"r5apex_dx12.exe", "apex"},
        {"rainbowsix_be.exe", "r6"},
        {"league of legends.exe", "lol"},
        {"cs2", nullptr},
        {"cs2.exe ", nullptr},
        {"C:\\Games\\cs2.exe", nullptr},
    };
    for (auto& c : cases) {
        auto* g = games::find_by_exe(c.exe);
        if (c.id) {
            ASSERT_NE(g, nullptr) << c.exe;
            EXPECT_EQ(g->id, c.id);
        } else {
            EXPECT_EQ(g, nullptr) << c.exe;
        }
    }
    // only ASCII capitals fold: "É" against "é" differs
    EXPECT_EQ(games::find_by_exe("\xC3\x89.exe"), nullptr);
}

}  // namespace
