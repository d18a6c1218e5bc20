/*
 * Holds the game table and searches it from the top, so the first matching row wins. One lookup
 * compares ids exactly, the other compares executable names with ASCII capitals folded. The rows
 * have static storage, so the pointers and spans handed out stay valid while the program runs.
 */
#include "app/src/games/catalogue.h"

namespace games {

namespace {

using sv = std::string_view;

// The executable names stand in named arrays because a row holds only a span of them; at namespace
// scope they live as long as the table.
constexpr sv valorant[] = {"VALORANT-Win64-Shipping.exe"};
constexpr sv cs2[] = {"cs2.exe"};
constexpr sv fortnite[] = {"FortniteClient-Win64-Shipping.exe"};
constexpr sv apex[] = {"r5apex.exe", "r5apex_dx12.exe"};
constexpr sv overwatch[] = {"Overwatch.exe"};
constexpr sv r6[] = {"RainbowSix.exe", "RainbowSix_Vulkan.exe", "RainbowSix_BE.exe"};
constexpr sv lol[] = {"League of Legends.exe"};
constexpr sv rivals[] = {"Marvel-Win64-Shipping.exe"};
constexpr sv cod[] = {"cod.exe", "BlackOps6.exe", "cod24-cod.exe", "sp24-cod.exe"};
constexpr sv rocketleague[] = {"RocketLeague.exe"};
constexpr sv deadlock[] = {"deadlock.exe", "project8.exe"};
constexpr sv dota2[] = {"dota2.exe"};
constexpr sv pubg[] = {"TslGame.exe"};
constexpr sv thefinals[] = {"Discovery.exe"};
constexpr sv tarkov[] = {"EscapeFromTarkov.exe"};
constexpr sv halo[] = {"HaloInfinite.exe"};
constexpr sv bf6[] = {"bf6.exe"};
constexpr sv arcraiders[] = {"PioneerGame.exe"};
constexpr sv deltaforce[] = {"DeltaForceClient-Win64-Shipping.exe"};
constexpr sv hunt[] = {"HuntGame.exe"};
constexpr sv rust[] = {"RustClient.exe"};
constexpr sv warthunder[] = {"aces.exe"};

// Marks a row without a Steam number, so steam_app must be tested before its value is used.
constexpr std::optional<std::uint32_t> none = std::nullopt;

// Fields are filled by position: Steam number, id, name, executables, anticheat, reflex. The row
// order is what all() hands out, and it would decide between two rows that shared an executable.
const Game table[] = {
    {none, "valorant", "Valorant", valorant, "vanguard", true},
    {730, "cs2", "Counter-Strike 2", cs2, "vac", true},
    {none, "fortnite", "Fortnite", fortnite, "eac", true},
    {1172470, "apex", "Apex Legends", apex, "eac", true},
    {2357570, "overwatch", "Overwatch 2", overwatch, "blizzard", true},
    {359550, "r6", "Rainbow Six Siege X", r6, "battleye", true},
    {none, "lol", "League of Legends", lol, "vanguard", false},
    {2767030, "rivals", "Marvel Rivals", rivals, "netease", true},
    {1938090, "cod", "Call of Duty", cod, "ricochet", true},
    {252950, "rocketleague", "Rocket League", rocketleague, "eac", false},
    {1422450, "deadlock", "Deadlock", deadlock, "vac", true},
    {570, "dota2", "Dota 2", dota2, "vac", false},
    {578080, "pubg", "PUBG: Battlegrounds", pubg, "battleye", true},
    {2073850, "thefinals", "The Finals", thefinals, "eac", true},
    {none, "tarkov", "Escape from Tarkov", tarkov, "battleye", true},
    {1240440, "halo", "Halo Infinite", halo, "eac", false},
    {2807960, "bf6", "Battlefield 6", bf6, "javelin", true},
    {1808500, "arcraiders", "Arc Raiders", arcraiders, "eac", true},
    {2507950, "deltaforce", "Delta Force", deltaforce, "ace", true},
    {594650, "hunt", "Hunt: Showdown 1896", hunt, "eac", false},
    {252490, "rust", "Rust", rust, "eac", true},
    {236390, "warthunder", "War Thunder", warthunder, "eac", true},
};

// Folds A to Z only, by adding 32, so the result does not depend on the locale. The size test lets
// one index serve both texts.
bool same_ascii_fold(sv a, sv b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::span<const Game> all() { return table; }

const Game* find(std::string_view id) {
    // Case counts here: cs2 finds its row, CS2 finds nothing.
    for (auto& g : table)
        if (g.id == id) return &g;
    return nullptr;
}

const Game* find_by_exe(std::string_view exe) {
    // PROJECT8.EXE reaches the deadlock row through its second name; a full path or a name without
    // .exe matches nothing.
    for (auto& g : table)
        for (auto e : g.exes)
            if (same_ascii_fold(e, exe)) return &g;
    return nullptr;
}

}  // namespace games
