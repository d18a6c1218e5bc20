// Boost profiles as texts: what the strict reader accepts and the one sentence it gives for everything
// else (damaged, hostile and foreign texts among them), the exact exported form, and the plan a profile
// makes over the Boost page's cards. Pure: no machine behind it.
#include <gtest/gtest.h>

#include "app/src/shell/profile.h"
#include "app/src/shell/profile_plan.h"
#include "app/src/shell/undo.h"
#include "platform/tests/support/testing.h"

namespace {

using shell::parse_profile;
using shell::PBoost;
using shell::PGame;
using shell::Profile;

// Refusals about the form of the text share this one sentence: broken JSON, unknown, repeated or
// missing keys, wrong types, numbers out of range. Refusals about the content have sentences of
// their own in the cases below.
const std::string not_profile(shell::text_not_profile);

// A profile with these members between its app and version and its end.
std::string with(const std::string& members) {
    // The opening is 26 characters, so the smallest profile, with(""), is 27 bytes and members
    // begin at offset 28, after the comma and the blank. Cases that edit a text by position rely
    // on this: offset 30 is the "a" of "games", and a cut at 60 falls inside the first "level"
    // key.
    return R"({"app": "korvelin", "v": 1)" + (members.empty() ? "" : ", " + members) + "}";
}

// Fifteen entries is also the most the reader takes: the whole list passes in WhatIsAccepted, and
// a sixteenth entry is refused for the count. Level 1 exists for each of these ids, which boosts()
// relies on.
const std::vector<std::string> all_fifteen = {"power",   "gamemode", "gamebar",  "mouse", "background",
                                              "extras",  "widgets",  "startup",  "nvidia", "shader",
                                              "priority", "msi",     "hags",     "mpo",   "nic"};

// Gives each id level 1 and leaves pick out, so only the ids and their number can decide a case.
std::string boosts(const std::vector<std::string>& ids) {
    std::string out = "\"boosts\": [";
    for (std::size_t i = 0; i < ids.size(); ++i)
        out += std::string(i ? "," : "") + R"({"id": ")" + ids[i] + R"(", "level": 1})";
    return out + "]";
}

// Takes the list by value, so the new id lands on a copy and the shared all_fifteen stays as it is
// for the other cases.
std::vector<std::string> plus(std::vector<std::string> ids, const std::string& id) {
    ids.push_back(id);
    return ids;
}

// Uses startup because that Boost may carry app names; gamemode, for one, may not. The name goes
// in unescaped, so a caller can pass a JSON escape: "Steam\\t" in C++ reaches the reader as a
// backslash and a t, which JSON decodes to a tab. One empty name gives a list holding an empty
// string, not an empty list.
std::string picks(int n, const std::string& name) {
    std::string out = R"("boosts": [{"id": "startup", "level": 1, "pick": [)";
    for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"" + name + "\"";
    return out + "]}]";
}

// At depth 16000 this is 32000 brackets, and the finished text is 32039 bytes. That is below the
// 32768 limit, so the size check lets it pass and the reader has to cope with the depth itself,
// where unbounded recursion could exhaust the stack.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ProfileText, EveryProblemHasItsSentence) {
    struct Case {
        std::string text;
        // Compared as a whole, so new wording in the reader needs the same change here.
        std::string sentence;
    };
    // Versions 0, 2 and 4294967296 (one more than 32 bits can hold) all give this sentence, but -1
    // counts as malformed. For our own app name the version is judged before unknown keys, so a
    // version 2 text with a "gpu" key still lands here. With another app name the same key makes
    // it not_profile.
    const std::string newer = "That profile comes from a newer Korvelin. Update Korvelin first.";
    // Expected for 16 Boosts, 17 games and 17 Korv Mode picks. Each of those lists also holds an
    // unknown or repeated id, so getting this sentence proves that the count is checked first.
    const std::string too_many = "That profile has too many entries.";
    // Several limits share this sentence: 33 names, a name of 101 characters, an empty name and a
    // name with a control character. The largest allowed values, 32 names and 100 characters, are
    // covered in WhatIsAccepted.
    const std::string names_not_allowed = "That profile has app names that are not allowed.";
    // The first row pads 27 bytes with 32742 blanks to reach 32769, one over the limit. An unknown
    // Boost id is echoed in a reduced form: "tur<bo>!" comes back as "turbo", and an id of 30
    // characters is cut to its first 24, ending at x. Ids are case-sensitive, so "Mouse" is
    // unknown although "mouse" exists.
    const Case cases[] = {
        // size before anything else, white space counted
        {with("") + std::string(32769 - with("").size(), ' '), "That profile is too big."},
        {std::string(10 * 1024 * 1024, '{'), "That profile is too big."},
        // damaged texts
        {"", not_profile},
        {with(boosts({"power", "mouse"})).substr(0, 60), not_profile},  // cut off while copying
        {"Korvelin profile: " + with(""), not_profile},
        {with("") + " {}", not_profile},
        {"\xEF\xBB\xBF" + with(""), not_profile},  // a byte-order mark is not JSON
        {with(R"("games": [{"id": "cs2", "level": 1}])").replace(30, 1, "\xFF"), not_profile},
        {with(R"("games": [{"id": "\ud800", "level": 1}])"), not_profile},  // half a surrogate pair
        {with(R"("boosts": )" + nested(16000)), not_profile},
        {with(R"("korv": {"pick": )" + nested(70) + "}"), not_profile},
        // keys: unknown at each level, repeated, missing, of the wrong type or range
        {with(R"("name": "my profile")"), not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": 1, "name": "x"}])"), not_profile},
        {with(R"("games": [{"id": "cs2", "level": 1, "name": "x"}])"), not_profile},
        {with(R"("korv": {"pick": [], "auto": false, "hotkey": "", "name": "x"})"), not_profile},
        {R"({"app": "korvelin", "v": 1, "app": "korvelin"})", not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": 1, "level": 1}])"), not_profile},
        {with(R"("korv": {"auto": true, "auto": false})"), not_profile},
        {R"({"v": 1})", not_profile},
        {R"({"app": "korvelin"})", not_profile},
        {with(R"("boosts": [{"id": "mouse"}])"), not_profile},
        {with(R"("games": [{"level": 1}])"), not_profile},
        {R"({"app": "korvelin", "v": "1"})", not_profile},
        {R"(["korvelin", 1])", not_profile},
        {with(R"("boosts": {"mouse": 1})"), not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": 256}])"), not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": -1}])"), not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": 1.0}])"), not_profile},
        {with(R"("boosts": [{"id": "mouse", "level": "1"}])"), not_profile},
        {with(R"("boosts": [{"id": "startup", "level": 1, "pick": null}])"), not_profile},
        {with(R"("korv": {"auto": "yes"})"), not_profile},
        {with(R"("korv": {"pick": ["narvo", 5]})"), not_profile},
        {with(R"("korv": null)"), not_profile},
        // not ours, or another version (also one with keys this version does not know)
        {R"({"app": "Korvelin", "v": 1})", "That is not a Korvelin profile."},
        {R"({"app": "narvo", "v": 1})", "That is not a Korvelin profile."},
        {R"({"app": "korvelin", "v": 0})", newer},
        {R"({"app": "korvelin", "v": 2})", newer},
        {R"({"app": "korvelin", "v": 4294967296})", newer},
        {R"({"app": "korvelin", "v": -1})", not_profile},
        {R"({"app": "korvelin", "v": 2, "boosts": [{"id": "turbo", "level": 9, "curve": [1, 2]}], "gpu": {}})", newer},
        {R"({"app": "Korvelin", "v": 2, "gpu": {}})", not_profile},
        // counts come before the entries
        {with(boosts(plus(all_fifteen, "turbo"))), too_many},
        {with(R"("games": [)" + [] {
                  std::string g;
                  // Seventeen copies of one valid entry: if entries were checked before the count,
                  // the answer would be that a game is listed twice.
                  for (int i = 0; i < 17; ++i) g += std::string(i ? "," : "") + R"({"id": "cs2", "level": 1})";
                  return g;
              }() + "]"),
         too_many},
        {with(R"("korv": {"pick": [)" + [] {
                  std::string p;
                  // "narvo" is a valid pick once, and a repeat has its own sentence, so this list
                  // also separates the count check from the pick check.
                  for (int i = 0; i < 17; ++i) p += std::string(i ? "," : "") + "\"narvo\"";
                  return p;
              }() + "]}"),
         too_many},
        // boosts
        {with(boosts(plus(std::vector<std::string>(all_fifteen.begin(), all_fifteen.end() - 1), "mouse"))),
         "That profile lists a Boost twice."},
        {with(R"("boosts": [{"id": "tur<bo>!", "level": 1}])"), "That profile has a Boost this Korvelin does not know (turbo)."},
        {with(R"("boosts": [{"id": "abcdefghijklmnopqrstuvwxyz0123", "level": 1}])"),
         "That profile has a Boost this Korvelin does not know (abcdefghijklmnopqrstuvwx)."},
        {with(R"("boosts": [{"id": "Mouse", "level": 1}])"), "That profile has a Boost this Korvelin does not know (Mouse)."},
        {with(R"("boosts": [{"id": "mouse", "level": 2}])"), "That profile has a level that does not exist for Mouse acceleration off."},
        {with(R"("boosts": [{"id": "mouse", "level": 0}])"), "That profile has a level that does not exist for Mouse acceleration off."},
        {with(R"("boosts": [{"id": "power", "level": 0}])"),
         "That profile has a level that does not exist for High performance power plan."},
        {with(R"("boosts": [{"id": "power", "level": 3}])"),
         "That profile has a level that does not exist for High performance power plan."},
        {with(R"("boosts": [{"id": "gamemode", "level": 1, "pick": ["Discord"]}])"), "That profile has app names where none belong."},
        {with(picks(33, "Steam")), names_not_allowed},
        {with(picks(1, std::string(101, 'a'))), names_not_allowed},
        {with(picks(1, "")), names_not_allowed},
        {with(picks(1, "Steam\\t")), names_not_allowed},
        {with(picks(1, "Steam\\u007f")), names_not_allowed},
        {with(picks(1, "Steam\xC2\x85")), names_not_allowed},  // U+0085, a control of two bytes
        // games
        {with(R"("games": [{"id": "minecraft", "level": 1}])"), "That profile has a game this Korvelin does not know (minecraft)."},
        {with(R"("games": [{"id": "lol", "level": 1}])"), "That profile has a game this Korvelin does not know (lol)."},
        {with(R"("games": [{"id": "cs2", "level": 1}, {"id": "cs2", "level": 2}])"), "That profile lists a game twice."},
        {with(R"("games": [{"id": "cs2", "level": 3}])"), "That profile has a game level that does not exist."},
        {with(R"("games": [{"id": "cs2", "level": 0}])"), "That profile has a game level that does not exist."},
        // Korv Mode
        {with(R"("korv": {"pick": ["mouse"]})"), "That profile has a Korv Mode pick that is not allowed."},
        {with(R"("korv": {"pick": ["narvo", "narvo"]})"), "That profile has a Korv Mode pick that is not allowed."},
        {with(R"("korv": {"pick": ["Narvo"]})"), "That profile has a Korv Mode pick that is not allowed."},
        {with(R"("korv": {"hotkey": "Ctrl+Alt+A"})"), "That profile has a hotkey this Korvelin does not offer."},
        // the first failing check decides
        {with(R"("boosts": [{"id": "turbo", "level": 1}], "games": [{"id": "minecraft", "level": 1}])"),
         "That profile has a Boost this Korvelin does not know (turbo)."},
        {with(R"("games": [{"id": "minecraft", "level": 1}], "korv": {"hotkey": "x"})"),
         "That profile has a game this Korvelin does not know (minecraft)."},
    };
    for (auto& c : cases) {
        // Names the failing case in the test output. The cut to 200 characters matters because one
        // case is 10 MB of braces.
        SCOPED_TRACE(c.text.substr(0, 200));
        auto r = parse_profile(c.text);
        // Has to be an ASSERT: error() may only be read when there is no value. It also ends the
        // test, so the cases after a wrongly accepted text are not run.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.sentence);
    }
}

TEST(ProfileText, WhatIsAccepted) {
    struct Case {
        std::string text;
        Profile want;
    };
    // A default Profile is what a text with only app and version must give, and also one that
    // spells out each section as empty. A missing section therefore means its default and is no
    // error.
    Profile empty;
    Profile full;
    // The order of entries is part of the comparison, so the reader must keep the order of the
    // text. The power entry there has no pick and the mouse entry has an empty one; both read as
    // an empty list. The name of 100 characters is the longest allowed.
    full.boosts = {{"power", 2, {}}, {"mouse", 1, {}}, {"startup", 3, {"Steam", "Discord", std::string(100, 'x')}},
                   {"nvidia", 3, {}}};
    // Korv Mode picks stand apart from the Boost list: "narvo" and "gamemode" are picked here
    // without being among the boosts above.
    full.korv = {{"narvo", "power", "gamemode"}, true, "ctrl+shift+f11"};
    full.games = {{"cs2", 2}, {"valorant", 1}};
    // Sections and keys come in another order than profile_text writes them, which must not
    // matter. Blanks around the object are dropped even when JSON does not count them as white
    // space, unlike the byte-order mark, which is refused above.
    const std::string full_text =
        "\xC2\xA0\r\n{\r\n  \"app\": \"korvelin\", \"v\": 1,\r\n"
        "  \"games\": [{\"level\": 2, \"id\": \"cs2\"}, {\"id\": \"valorant\", \"level\": 1}],\r\n"
        "  \"korv\": {\"hotkey\": \"ctrl+shift+f11\", \"auto\": true, \"pick\": [\"narvo\", \"power\", \"gamemode\"]},\r\n"
        "  \"boosts\": [{\"id\": \"power\", \"level\": 2}, {\"id\": \"mouse\", \"level\": 1, \"pick\": []},\r\n"
        "    {\"id\": \"startup\", \"level\": 3, \"pick\": [\"Steam\", \"Discord\", \"" + std::string(100, 'x') + "\"]},\r\n"
        "    {\"id\": \"nvidia\", \"level\": 3}]\r\n}\r\n\t\xE3\x80\x80";  // pasted between blanks, NBSP and ideographic space
    Profile fifteen;
    // Same ids, order and level as boosts() writes, with the pick left empty.
    for (auto& b : all_fifteen) fifteen.boosts.push_back({b, 1, {}});
    std::string at_cap = with(boosts(all_fifteen));
    // The text is 473 bytes before padding, so 32295 line ends bring it to exactly 32768. The
    // subtraction is unsigned: the text must stay shorter than the limit, or the length would wrap
    // to a huge number.
    at_cap += std::string(32768 - at_cap.size(), '\n');
    Profile thirty_two;
    // The same name 32 times is accepted, so app names may repeat, unlike Boost ids, games and
    // Korv Mode picks.
    thirty_two.boosts = {{"startup", 1, std::vector<std::string>(32, "Steam")}};
    const Case cases[] = {
        {with(""), empty},
        {"  " + with("") + "\n", empty},
        {R"({"app":"korvelin","v":1,"boosts":[],"korv":{"pick":[],"auto":false,"hotkey":""},"games":[]})", empty},
        {full_text, full},
        {at_cap, fifteen},  // exactly the largest size
        {with(picks(32, "Steam")), thirty_two},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        auto r = parse_profile(c.text);
        // Stops before the dereference below, which needs a value, and prints the reader's
        // sentence when a good text is refused.
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, c.want);
    }
}

TEST(ProfileText, WrittenInTheRecordsOrder) {
    Profile minimal;
    // Everything else keeps its default, which shows that empty lists, false and the empty hotkey
    // are still written out. The expected text has two blanks per level and no line end after the
    // last brace.
    minimal.korv.pick = {"narvo", "power"};
    EXPECT_EQ(shell::profile_text(minimal),
              "{\n"
              "  \"app\": \"korvelin\",\n"
              "  \"v\": 1,\n"
              "  \"boosts\": [],\n"
              "  \"korv\": {\n"
              "    \"pick\": [\n"
              "      \"narvo\",\n"
              "      \"power\"\n"
              "    ],\n"
              "    \"auto\": false,\n"
              "    \"hotkey\": \"\"\n"
              "  },\n"
              "  \"games\": []\n"
              "}");
    Profile p;
    p.boosts = {{"nvidia", 2, {}}, {"startup", 1, {"Spotify \xC3\xA9"}}};
    p.korv = {{}, true, "ctrl+alt+p"};
    p.games = {{"warthunder", 2}};
    EXPECT_EQ(shell::profile_text(p),
              "{\n"
              "  \"app\": \"korvelin\",\n"
              "  \"v\": 1,\n"
              "  \"boosts\": [\n"
              "    {\n"
              "      \"id\": \"nvidia\",\n"
              "      \"level\": 2,\n"
              "      \"pick\": []\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"startup\",\n"
              "      \"level\": 1,\n"
              "      \"pick\": [\n"
              "        \"Spotify \xC3\xA9\"\n"
              "      ]\n"
              "    }\n"
              "  ],\n"
              "  \"korv\": {\n"
              "    \"pick\": [],\n"
              "    \"auto\": true,\n"
              "    \"hotkey\": \"ctrl+alt+p\"\n"
              "  },\n"
              "  \"games\": [\n"
              "    {\n"
              "      \"id\": \"warthunder\",\n"
              "      \"level\": 2\n"
              "    }\n"
              "  ]\n"
              "}");
    // Ties writer and reader together: what is exported must pass every check of the strict reader
    // and give back an equal Profile.
    auto back = parse_profile(shell::profile_text(p));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
}

TEST(ProfileText, ARealExportedFileSavedAgainByNotepad) {
    // CRLF line ends and a final line end, as Notepad leaves a file it saved
    auto text = testing_support::fixture("app/tests/data/korvelin-profile.json");
    // Guards the fixture itself: if a tool turned its line ends into plain LF, the test would
    // still pass but no longer cover CRLF.
    ASSERT_NE(text.find("\r\n"), std::string::npos);
    auto r = parse_profile(text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->boosts.size(), 5u);
    EXPECT_EQ(r->games, (std::vector<PGame>{{"cs2", 2}, {"rocketleague", 1}}));
    EXPECT_EQ(r->korv.hotkey, "ctrl+alt+a");
}

// Level 0 stands for a card that reports no level, as with the "on" mouse card and the "na" cards
// in the plan test.
boost::Card card(const char* id, const char* state, std::uint8_t level = 0, const char* note = "") {
    boost::Card c;
    c.id = id;
    c.name = std::string("Card ") + id;
    c.state = state;
    c.level = level;
    c.note = note;
    // The string_view makes this a comparison of text; == on two const char* would compare
    // addresses. Only nvidia gets admin and big, so the plan has to copy these flags from the card
    // for one item and leave them false for the others.
    c.admin = std::string_view(id) == "nvidia";
    c.big = c.admin;
    c.restart = std::string_view(id) == "msi";
    return c;
}

games::GameCard game(const char* id, bool found, bool applied, bool running) {
    games::GameCard g;
    g.id = id;
    g.name = std::string("Game ") + id;
    // Profile levels count from 1, so level 1 is "Smooth" and level 2 is "Lowest".
    g.levels = {{"Smooth", "a"}, {"Lowest", "b"}};
    g.found = found;
    g.applied = applied;
    g.running = running;
    return g;
}

TEST(ProfilePlan, EachEntryAgainstItsCard) {
    Profile p;
    // Each entry reaches another outcome through the card with the same id. Power wants 2 and is
    // on at 1: change. Nvidia wants 2 and has 2: same. Mouse is on without a level: same.
    // Background is off, so it is new although its card shows level 1 and the profile wants 2.
    p.boosts = {{"power", 2, {}},      {"nvidia", 2, {}}, {"shader", 3, {}}, {"mouse", 1, {}},
                {"gamemode", 1, {}},   {"hags", 1, {}},   {"nic", 1, {}},    {"startup", 1, {"Steam"}},
                {"background", 2, {}}};
    // For games the order of the checks is applied, then found, then running. cs2 and overwatch
    // are applied and stay "same", even with overwatch running; valorant is running too, but is
    // reported as not found.
    p.games = {{"cs2", 2}, {"valorant", 1}, {"apex", 1}, {"fortnite", 2}, {"r6", 1}, {"overwatch", 1}};
    // gamebar has no card in the list below, yet its name must still appear in the plan.
    p.korv = {{"narvo", "power", "gamebar"}, true, "ctrl+alt+a"};
    std::vector<boost::Card> cards = {
        card("power", "on", 1),        card("nvidia", "on", 2),    card("shader", "on", 1), card("mouse", "on"),
        card("gamemode", "already"),   card("hags", "na", 0, "Only offered for NVIDIA and AMD cards."),
        card("nic", "na"),             card("startup", "off", 1),  card("background", "off", 1),
    };
    std::vector<games::GameCard> games_list = {
        game("cs2", true, true, false),       // applied, at another level: same
        game("valorant", false, false, true), // not found comes before running
        game("apex", true, false, true),
        game("fortnite", true, false, false),
        game("overwatch", true, true, true),  // applied comes first
    };
    auto c = shell::plan_profile(p, cards, games_list);
    using I = shell::ProfileItem;
    // Boosts come first, then games, each in the order of the profile. An "na" card gives its own
    // note as the reason, as hags does; without a note, as with nic, a general sentence is used.
    std::vector<I> want = {
        {"boost", "power", "Card power", 2, "Ultimate Performance", false, false, false, "change", "On now at level 1."},
        {"boost", "nvidia", "Card nvidia", 2, "Competitive", true, true, false, "same", "Already on."},
        {"boost", "shader", "Card shader", 3, "Unlimited", false, false, false, "change", "On now at level 1."},
        {"boost", "mouse", "Card mouse", 1, "", false, false, false, "same", "Already on."},
        {"boost", "gamemode", "Card gamemode", 1, "", false, false, false, "same", "This PC already has it."},
        {"boost", "hags", "Card hags", 1, "", false, false, false, "skip", "Only offered for NVIDIA and AMD cards."},
        {"boost", "nic", "Card nic", 1, "", false, false, false, "skip", "Not needed on this PC."},
        {"boost", "startup", "Card startup", 1, "Heavy apps", false, false, false, "new", ""},
        {"boost", "background", "Card background", 2, "Quiet Windows", false, false, false, "new", ""},
        {"game", "cs2", "Game cs2", 2, "Lowest", false, false, false, "same", "Already set."},
        {"game", "valorant", "Game valorant", 1, "Smooth", false, false, false, "skip", "Not found on this PC."},
        {"game", "apex", "Game apex", 1, "Smooth", false, false, false, "skip", "The game is open. Close it, then import again."},
        {"game", "fortnite", "Game fortnite", 2, "Lowest", false, false, false, "new", ""},
        // r6 has no card in this list: no item
        {"game", "overwatch", "Game overwatch", 1, "Smooth", false, false, false, "same", "Already set."},
    };
    // An ASSERT, because the loop below indexes both lists and would read past the end of a
    // shorter plan.
    ASSERT_EQ(c.items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(c.items[i], want[i]) << c.items[i].id;
    // These are the Boosts' own names, not the "Card power" style of the test cards, so they do
    // not come from the cards.
    EXPECT_EQ(c.korv, (std::vector<std::string>{"Narvo", "High performance power plan", "Game Bar background recording off"}));
    EXPECT_TRUE(c.auto_);
    // The plan holds the hotkey in its display form. That form is not valid in a profile, where
    // the reader refuses "Ctrl+Alt+A".
    EXPECT_EQ(c.hotkey, "Ctrl+Alt+A");

    auto j = shell::check_json(c);
    // Comparing the dumped text also fixes the order of the keys, which comparing JSON values
    // might not.
    EXPECT_EQ(j["items"][0].dump(),
              R"({"kind":"boost","id":"power","name":"Card power","level":2,"level_name":"Ultimate Performance",)"
              R"("big":false,"admin":false,"restart":false,"state":"change","why":"On now at level 1."})");
    // With the items gone, the dump shows the remaining keys and proves there are no others.
    j.erase("items");
    EXPECT_EQ(j.dump(),
              R"({"korv":["Narvo","High performance power plan","Game Bar background recording off"],"auto":true,"hotkey":"Ctrl+Alt+A"})");
    // Cards alone make no items: an empty profile gives an empty plan, with each key still
    // present.
    EXPECT_EQ(shell::check_json(shell::plan_profile(Profile{}, cards, games_list)).dump(),
              R"({"items":[],"korv":[],"auto":false,"hotkey":""})");
}

TEST(UndoAll, TheSentenceCountsChanges) {
    // Zero has its own sentence, and one change needs the singular in two places: "change" and "it
    // was".
    EXPECT_EQ(shell::undone_text(0), "Nothing to undo. Your PC is all your own settings.");
    EXPECT_EQ(shell::undone_text(1), "Done. 1 change put back exactly as it was.");
    EXPECT_EQ(shell::undone_text(5), "Done. 5 changes put back exactly as they were.");
}

}  // namespace
