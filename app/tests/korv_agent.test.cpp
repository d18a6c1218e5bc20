// The Korv Mode agent's decisions, tick by tick, with a hand-driven clock and process list; and the small
// pure parts of Korv Mode (hotkeys, picks, the start value, agent.json, the millisecond clock).
#include <gtest/gtest.h>

#include "app/src/boost/journal.h"
#include "app/src/korv_mode/agent.h"
#include "app/src/korv_mode/korv_mode.h"

namespace {

using korv_mode::Event;
using korv_mode::Seen;
using korv_mode::Source;

// One line of a scenario. At second `t` something happens:
//   "game" / "none" / "fail"   a tick whose snapshot shows a game, no game, or failed
//   "hotkey"                   the hotkey is pressed
//   "off" / "on"               the user switches Korv Mode by hand on the page (no event for the agent)
//   "auto-off"                 the user clears automatic mode and the hotkey (no event)
// and the agent must answer with a switch (on / off / none), or end.
enum class Want { nothing, on, off, end };

// `t` counts seconds from the agent's start. `want` defaults to nothing, so a tick or hotkey line
// without it demands that the agent stays quiet. For the by-hand lines it is not checked, because
// play() asks the agent nothing there.
struct Line {
    int t;
    const char* what;
    Want want = Want::nothing;
};

// The lines run in order against one agent state and one journal, so each depends on those before
// it.
struct Scenario {
    const char* name;
    boost::Korv start;  // the journal when the agent starts (at t = 0)
    std::vector<Line> lines;
};

// `by_agent` records who switched Korv Mode on. The scenarios expect an automatic switch-off only
// where the agent did it, so `on` without `by_agent` means the user's own choice.
boost::Korv automatic(bool on = false, bool by_agent = false) {
    boost::Korv k;
    k.auto_ = true;
    k.on = on;
    k.by_agent = by_agent;
    return k;
}

boost::Korv hotkey_only(const char* key) {
    boost::Korv k;
    k.hotkey = key;
    return k;
}

// Runs the scenario as the agent's loop would, carrying each switch into the journal.
void play(const Scenario& sc) {
    // Keeps the agent's state and the journal apart, as decide() only answers with an action and
    // the caller writes the switch into the journal. Without that write the next tick would judge
    // an outdated `on`.
    SCOPED_TRACE(sc.name);
    auto k = sc.start;
    // Second 2 becomes 5,002,000 ms. The offset would expose code that takes a reading of zero for
    // "never seen".
    auto ms = [](int t) { return std::uint64_t(t) * 1000 + 5'000'000; };  // a monotonic clock not at zero
    auto st = korv_mode::agent_start(k, ms(0));
    for (auto& line : sc.lines) {
        std::string what = line.what;
        SCOPED_TRACE("t=" + std::to_string(line.t) + " " + what);
        if (what == "off" || what == "on") {
            k.on = what == "on";
            // A switch by hand takes the ownership from the agent, so a later quiet spell must not
            // undo it. The agent gets no call here and can learn of the change only from the
            // journal at its next tick.
            k.by_agent = false;
            continue;
        }
        if (what == "auto-off") {
            k.auto_ = false;
            k.hotkey.clear();
            continue;
        }
        Event ev = what == "hotkey" ? Event::hotkey : Event::tick;
        // A hotkey line falls through to Seen::none, even when a game was running on the line
        // before.
        Seen seen = what == "game" ? Seen::game : what == "fail" ? Seen::failed : Seen::none;
        auto a = korv_mode::decide(st, k, ev, seen, ms(line.t));
        // An end outranks a switch. `switch_to` has three states: empty for no change, true for on
        // and false for off.
        Want got = a.end ? Want::end : !a.switch_to ? Want::nothing : *a.switch_to ? Want::on : Want::off;
        EXPECT_EQ(int(got), int(line.want));
        if (a.switch_to) {
            EXPECT_EQ(a.source, ev == Event::hotkey ? Source::hotkey : Source::automatic);
            k.on = *a.switch_to;
            // Only an automatic switch-on belongs to the agent. One made by the hotkey clears the
            // mark, so Korv Mode then stays on after the game.
            k.by_agent = k.on && a.source == Source::automatic;
        }
        if (a.end) return;
    }
}

// The 30 seconds count from the last sighting of the game, not from the first tick without it, and
// the limit itself is included. In the first scenario the game is last seen at 12, so 41 (29
// seconds) does nothing and 42 switches off. Failed snapshots neither count as a sighting nor end
// the game, but time runs on through them: last seen at 0, the first good empty snapshot at 62
// switches off at once.
const Scenario scenarios[] = {
    {"a game appears after a quiet spell",
     automatic(),
     {{0, "none"}, {2, "none"}, {10, "game", Want::on}, {12, "game"}, {14, "none"}, {41, "none"},
      {42, "none", Want::off}, {44, "none"}}},
    {"a game already running at start",
     automatic(),
     {{0, "game", Want::on}, {2, "game"}, {4, "none"}, {31, "none"}, {32, "none", Want::off}}},
    {"the game reappears within 30 seconds: no new switch, and the 30 seconds start again",
     automatic(),
     {{0, "game", Want::on}, {2, "none"}, {20, "game"}, {22, "none"}, {49, "none"}, {50, "none", Want::off}}},
    {"switched off by hand during a game, it stays off until the game has been gone 30 seconds",
     automatic(),
     {{0, "game", Want::on}, {5, "off"}, {6, "game"}, {8, "game"}, {10, "none"}, {28, "game"}, {30, "none"},
      {59, "none"}, {60, "none"}, {62, "game", Want::on}}},
    {"switched on from the page, it stays on after the game",
     automatic(),
     {{0, "on"}, {1, "game"}, {2, "none"}, {40, "none"}, {80, "none"}}},
    {"switched on by the hotkey during a game, it stays on after the game",
     automatic(),
     {{0, "none"}, {1, "game", Want::on}, {3, "hotkey", Want::off}, {4, "hotkey", Want::on}, {5, "none"},
      {40, "none"}}},
    {"started after it had switched Korv Mode on, without a game: off after 30 seconds",
     automatic(true, true),
     {{0, "none"}, {28, "none"}, {30, "none", Want::off}}},
    {"started with Korv Mode on from the page: never switched off",
     automatic(true, false),
     {{0, "none"}, {30, "none"}, {60, "none"}}},
    {"a failed snapshot is not the end of the game; the next good one that shows none is",
     automatic(),
     {{0, "game", Want::on}, {2, "fail"}, {40, "fail"}, {60, "fail"}, {62, "none", Want::off}}},
    {"a failed snapshot is not the start of one",
     automatic(),
     {{0, "fail"}, {2, "fail"}, {4, "none"}, {6, "game", Want::on}}},
    {"a hotkey without automatic mode: games switch nothing",
     hotkey_only("ctrl+alt+p"),
     {{0, "game"}, {2, "none"}, {40, "none"}, {41, "hotkey", Want::on}, {42, "game"}, {80, "none"},
      {81, "hotkey", Want::off}}},
    {"automatic mode and the hotkey cleared end the agent at the next tick",
     automatic(),
     {{0, "game", Want::on}, {2, "auto-off"}, {4, "game", Want::end}}},
    {"started with neither, the first tick ends it",
     boost::Korv{},
     {{0, "none", Want::end}}},
};

TEST(AgentTicks, Scenarios) {
    for (auto& sc : scenarios) play(sc);
}

TEST(AgentTicks, TheQuietSpellIsNeverNegative) {
    // a clock reading below the last sighting (it cannot happen on a monotonic clock) counts as no time
    auto k = automatic();
    // The game counts as active and was last seen at 100,000 ms. An unsigned 50,000 - 100,000
    // would wrap to a huge span and look like far more than 30 seconds.
    korv_mode::AgentState st{"", true, 100'000};
    k.on = k.by_agent = true;
    EXPECT_FALSE(korv_mode::decide(st, k, Event::tick, Seen::none, 50'000).switch_to);
    EXPECT_TRUE(st.game_active);
}

TEST(AgentHotkey, SwitchesTheOtherWayWithItsSound) {
    korv_mode::AgentState st;
    boost::Korv k = hotkey_only("ctrl+alt+a");
    auto on = korv_mode::decide(st, k, Event::hotkey, Seen::none, 0);
    EXPECT_EQ(on.switch_to, true);
    EXPECT_EQ(on.sound, "DeviceConnect");
    // The test plays the caller's part and records the switch itself; the second press then goes
    // the other way.
    k.on = true;
    auto off = korv_mode::decide(st, k, Event::hotkey, Seen::none, 0);
    // An empty optional does not equal false, so this demands a real switch-off and not just the
    // absence of a switch-on.
    EXPECT_EQ(off.switch_to, false);
    EXPECT_EQ(off.sound, "DeviceDisconnect");
    EXPECT_EQ(off.source, Source::hotkey);
    EXPECT_FALSE(off.register_key);  // a press registers nothing; only ticks follow the journal
    // a tick never plays a sound
    k = automatic();
    EXPECT_TRUE(korv_mode::decide(st, k, Event::tick, Seen::game, 0).sound.empty());
}

// Ticks compare the journal's hotkey with the one remembered in the state and ask for a change
// only when they differ. All rows share one state, so their order matters: the second row asks for
// nothing only because the first already registered the same key.
TEST(AgentHotkey, RegistrationFollowsTheJournal) {
    struct Case {
        boost::Korv k;
        bool unregister;
        const char* registers;  // nullptr: nothing
        // The state remembers the journal's text even when no key could be registered for it. That
        // stops an unknown id from being handled anew at each tick, and the row after it still
        // expects an unregister.
        const char* registered_after;
    };
    auto with = [](bool auto_, const char* key) {
        boost::Korv k;
        k.auto_ = auto_;
        k.hotkey = key;
        return k;
    };
    const Case cases[] = {
        {with(false, "ctrl+alt+a"), false, "ctrl+alt+a", "ctrl+alt+a"},
        {with(false, "ctrl+alt+a"), false, nullptr, "ctrl+alt+a"},  // unchanged: nothing again
        {with(false, "ctrl+shift+f11"), true, "ctrl+shift+f11", "ctrl+shift+f11"},
        {with(true, ""), true, nullptr, ""},
        {with(true, ""), false, nullptr, ""},
        {with(true, "Ctrl+Alt+A"), false, nullptr, "Ctrl+Alt+A"},  // not one of the ids: nothing registered
        {with(true, "ctrl+alt+p"), true, "ctrl+alt+p", "ctrl+alt+p"},
    };
    korv_mode::AgentState st;
    for (auto& c : cases) {
        SCOPED_TRACE(c.k.hotkey);
        auto a = korv_mode::decide(st, c.k, Event::tick, Seen::none, 0);
        EXPECT_EQ(a.unregister, c.unregister);
        // The dash stands for no registration on both sides, so a missing key and an unexpected
        // one both fail with readable text.
        EXPECT_EQ(a.register_key ? a.register_key->id : "-", c.registers ? c.registers : "-");
        EXPECT_EQ(st.registered, c.registered_after);
    }
}

// Names match whole and without regard to case: CS2.EXE is a game, cs2.exe.bak is not. A failed
// process list must stay distinct from an empty one, since only the empty one may lead to a
// switch-off.
TEST(AgentSnapshot, GamesByExecutableName) {
    using Procs = std::vector<os::proc::Process>;
    EXPECT_EQ(korv_mode::seen(std::unexpected(os::error(os::ACCESS_DENIED))), Seen::failed);
    EXPECT_EQ(korv_mode::seen(Procs{}), Seen::none);
    EXPECT_EQ(korv_mode::seen(Procs{{4, 0, "System"}, {10, 4, "explorer.exe"}, {11, 4, "steam.exe"}}), Seen::none);
    EXPECT_EQ(korv_mode::seen(Procs{{10, 4, "explorer.exe"}, {12, 4, "CS2.EXE"}}), Seen::game);
    EXPECT_EQ(korv_mode::seen(Procs{{12, 4, "r5apex_dx12.exe"}}), Seen::game);
    EXPECT_EQ(korv_mode::seen(Procs{{12, 4, "cs2.exe.bak"}}), Seen::none);
}

TEST(KorvHotkeys, TableAndChecks) {
    auto keys = korv_mode::hotkeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].id, "ctrl+alt+a");
    EXPECT_EQ(keys[0].label, "Ctrl+Alt+A");
    // The modifiers are the Windows hotkey flags: Alt 1 plus Control 2 gives 3, and below, Control
    // 2 plus Shift 4 gives 6.
    EXPECT_EQ(keys[0].modifiers, 3u);
    EXPECT_EQ(keys[0].vk, 0x41u);
    EXPECT_EQ(keys[1].id, "ctrl+alt+p");
    EXPECT_EQ(keys[1].vk, 0x50u);
    EXPECT_EQ(keys[2].id, "ctrl+shift+f11");
    EXPECT_EQ(keys[2].label, "Ctrl+Shift+F11");
    EXPECT_EQ(keys[2].modifiers, 6u);
    EXPECT_EQ(keys[2].vk, 0x7Au);
    // The empty text passes the check because it means no hotkey is wanted, yet the lookup at the
    // end of this test finds no entry for it. Ids are compared exactly, so even the label's own
    // spelling is refused.
    for (auto* ok : {"", "ctrl+alt+a", "ctrl+alt+p", "ctrl+shift+f11"}) EXPECT_TRUE(korv_mode::check_hotkey(ok)) << ok;
    for (auto* bad : {"ctrl+alt+x", "Ctrl+Alt+A", " ctrl+alt+a", "ctrl+alt+a\n"})
        EXPECT_EQ(korv_mode::check_hotkey(bad).error(), "Unknown hotkey") << bad;
    EXPECT_FALSE(korv_mode::hotkey(""));
}

TEST(KorvPicks, DefaultsUntilPickedAndTheFilter) {
    boost::Store s;
    EXPECT_EQ(korv_mode::picks(s), (std::vector<std::string>{"narvo", "power", "gamemode", "gamebar", "background"}));
    EXPECT_EQ(boost::korv_picks(s), korv_mode::picks(s));
    // The flag separates a user who picked nothing from one who never picked; only the latter gets
    // the defaults.
    s.korv.picked = true;
    EXPECT_TRUE(korv_mode::picks(s).empty());
    // "narvo", boosts already on, unknown ids and (from the agent) machine-wide boosts are left out
    std::vector<std::string> p{"narvo", "gamemode", "nvidia", "gamebar", "zzz", "hags", "mouse"};
    // Being present in the map is what counts as on; the entry's contents stay at their defaults.
    s.boosts["gamebar"] = {};
    // The page keeps "nvidia" and "hags", which both agent sources drop as machine-wide. The order
    // of the picks is kept.
    EXPECT_EQ(korv_mode::apply_filter(p, s, Source::page), (std::vector<std::string>{"gamemode", "nvidia", "hags", "mouse"}));
    EXPECT_EQ(korv_mode::apply_filter(p, s, Source::automatic), (std::vector<std::string>{"gamemode", "mouse"}));
    EXPECT_EQ(korv_mode::apply_filter(p, s, Source::hotkey), (std::vector<std::string>{"gamemode", "mouse"}));
}

TEST(KorvStartValue, QuotedPathThenAgent) {
    EXPECT_EQ(korv_mode::start_command("C:\\Program Files\\Korvelin\\Korvelin.exe"),
              "\"C:\\Program Files\\Korvelin\\Korvelin.exe\" --agent");
    // The command comes back as UTF-8 whatever the path's native form: ö as C3 B6 and Ø as C3 98.
    EXPECT_EQ(korv_mode::start_command(std::filesystem::path(u8"C:\\Users\\Jörg Ø\\Korvelin.exe")),
              "\"C:\\Users\\J\xC3\xB6rg \xC3\x98\\Korvelin.exe\" --agent");
}

// Absent fields fall back to an empty hotkey and false, and unknown keys and any key order are
// accepted. A field of the wrong type refuses the whole file, as with "true" given as text.
TEST(KorvAgentFile, FormAndLenientReading) {
    EXPECT_EQ(korv_mode::agent_file_text({"ctrl+alt+p", true}), R"({"hotkey":"ctrl+alt+p","ok":true})");
    struct Case {
        const char* text;
        std::optional<korv_mode::AgentFile> want;
    };
    const Case cases[] = {
        {R"({"hotkey":"ctrl+alt+a","ok":true})", korv_mode::AgentFile{"ctrl+alt+a", true}},
        {R"({"ok":true,"hotkey":"ctrl+alt+a","x":[1]})", korv_mode::AgentFile{"ctrl+alt+a", true}},
        {R"({})", korv_mode::AgentFile{"", false}},
        {R"({"hotkey":"ctrl+alt+a"})", korv_mode::AgentFile{"ctrl+alt+a", false}},
        {R"({"hotkey":"ctrl+alt+a","ok":"true"})", std::nullopt},
        {R"({"hotkey":1,"ok":true})", std::nullopt},
        {R"(["ctrl+alt+a",true])", std::nullopt},
        {R"({"hotkey":"ctrl+alt+a","ok":tr)", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(korv_mode::parse_agent_file(c.text), c.want) << c.text;
}

// FILETIME counts 100-nanosecond steps, 10,000 to the millisecond, and `epoch` is 1970 on that
// scale. Earlier times give 0 where an unsigned subtraction would wrap. Part milliseconds are
// dropped: 7 seconds plus 9,999,999 steps is 7,999.9999 ms and gives 7,999.
TEST(KorvClock, FiletimeToUnixMilliseconds) {
    constexpr std::uint64_t epoch = 116444736000000000ull;
    EXPECT_EQ(korv_mode::unix_ms(epoch), 0u);
    EXPECT_EQ(korv_mode::unix_ms(epoch - 1), 0u);
    EXPECT_EQ(korv_mode::unix_ms(0), 0u);
    EXPECT_EQ(korv_mode::unix_ms(epoch + 9'999), 0u);
    EXPECT_EQ(korv_mode::unix_ms(epoch + 10'000), 1u);
    EXPECT_EQ(korv_mode::unix_ms(epoch + 10'000'000ull * 7 + 9'999'999), 7'999u);
    // 2025-01-01 08:00 UTC
    EXPECT_EQ(korv_mode::unix_ms(133801920000000000ull), 1735718400000u);
    auto now = korv_mode::now_ms();
    // This relies on the test machine's clock being set later than the date above.
    EXPECT_GT(now, 1735718400000u);
}

}  // namespace
