// The fifteen check rows: verdict, texts and page key as functions of their readings, at the
// boundaries the rows name; and the helpers they share.
#include <gtest/gtest.h>

#include "app/src/diag/rows.h"

namespace {

using namespace diag;
using S = CheckState;
using OptStr = std::optional<std::string_view>;

constexpr std::uint64_t gib = 1ull << 30;

// Every row: fix is empty exactly when the state is ok, and `open` is one of the page keys.
void well_formed(const Check& c) {
    // An info row counts as not ok here, so it needs a fix text just like a look row.
    EXPECT_EQ(c.fix.empty(), c.state == S::ok) << c.id << ": " << c.fix;
    if (c.open) {
        // `open` does not depend on the state. The startup row, for one, offers its page while it
        // is ok.
        EXPECT_NE(std::find(std::begin(open_keys), std::end(open_keys), *c.open), std::end(open_keys));
    }
}

// The texts are owned strings because several tests put them together from pieces. `open` is just
// a view, so give it a literal or something else that outlives the check.
struct Expect {
    S state;
    std::string found;
    std::string fix;
    OptStr open;
};

// Takes an optional, so it serves rows that can be absent and those that return a plain Check. A
// failed ASSERT leaves this function alone, and the calling test goes on with its next case.
// `what` names the case in the output.
void expect(const std::optional<Check>& c, const Expect& e, const std::string& what) {
    ASSERT_TRUE(c) << what;
    EXPECT_EQ(c->state, e.state) << what;
    EXPECT_EQ(c->found, e.found) << what;
    EXPECT_EQ(c->fix, e.fix) << what;
    EXPECT_EQ(c->open, e.open) << what;
    well_formed(*c);
}

TEST(Helpers, ParseDate) {
    // The order is month, day, year, split at a slash, dash or dot, and the day is not kept. That
    // is why 2024-05-01 is refused: its first number is no month. 1991 is accepted and 1990 is
    // not. Three numbers have to remain once pieces that are not numbers are skipped, no more and
    // no fewer.
    const std::pair<const char*, std::optional<YearMonth>> cases[] = {
        {"5/1/2024", YearMonth{2024, 5}},  {"5-1-2024", YearMonth{2024, 5}}, {"12.31.1991", YearMonth{1991, 12}},
        {" 5 / 1 / 2024 ", YearMonth{2024, 5}}, {"+5-+1-2024", YearMonth{2024, 5}},
        {"2024-05-01", std::nullopt},      {"13-1-2024", std::nullopt},      {"0-1-2024", std::nullopt},
        {"5-1-1990", std::nullopt},        {"5-1", std::nullopt},            {"5-1-2024-1", std::nullopt},
        {"5-x-1-2024", YearMonth{2024, 5}},  // pieces that are not numbers are skipped
        {"", std::nullopt},                {"5-99999999999-2024", std::nullopt},
    };
    for (auto& [t, want] : cases) EXPECT_EQ(parse_date(t), want) << t;
}

TEST(Helpers, AgeJoinAndAdvice) {
    // A date in the future reads the same as one from this month. Months are counted up to 23, and
    // from 24 on the text gives whole years, rounded down: 35 months are still about 2 years, 36
    // are 3.
    const std::pair<int, const char*> ages[] = {{-3, "from this month"}, {0, "from this month"}, {1, "1 month old"},
                                                {2, "2 months old"},     {23, "23 months old"},  {24, "about 2 years old"},
                                                {35, "about 2 years old"}, {36, "about 3 years old"}};
    for (auto [m, t] : ages) EXPECT_EQ(age_text(m), t) << m;
    // Days play no part: (2025 - 2024) x 12 + 2 - 11 = 3. The result turns negative when the first
    // date is the later one.
    EXPECT_EQ(months_between({2024, 11}, {2025, 2}), 3);
    EXPECT_EQ(months_between({2025, 3}, {2025, 2}), -1);

    // The seventh name is dropped without a sign, so a row that needs the full number has to state
    // the count itself.
    EXPECT_EQ(join_six({"a", "b", "c", "d", "e", "f", "g"}), "a, b, c, d, e, f");
    // Each name is cut to 28 characters. They are counted as characters, not bytes: the accented
    // letters take two bytes each in UTF-8, and a cut by bytes would come earlier and could split
    // one. The blank at the cut is kept.
    EXPECT_EQ(join_six({"An app with a very long name indeed", "Ünïcödé ñámé thät is löñgér thän"}),
              "An app with a very long name, Ünïcödé ñámé thät is löñgér ");
    EXPECT_EQ(join_six({}), "");

    EXPECT_EQ(board_advice("ASUSTeK COMPUTER INC.").bios_tool, "EZ Flash, in the BIOS Tool menu");
    EXPECT_EQ(board_advice("MSI").bios_tool, "M-Flash, in the BIOS");
    EXPECT_EQ(board_advice("AORUS").bios_tool, "Q-Flash, in the BIOS");  // counts as Gigabyte here
    EXPECT_EQ(board_advice("ASRock").bios_tool, "Instant Flash, in the BIOS Tool menu");
    EXPECT_EQ(board_advice("HP").bios_tool, "the maker's support app (Dell, HP or Lenovo)");
    // An empty maker still gets usable steps, so the rows need no special case for a board that
    // could not be read.
    EXPECT_EQ(board_advice("").profile_steps,
              "press Delete or F2 while the PC starts, then look for a setting called XMP, EXPO or DOCP");
    EXPECT_EQ(board_advice("Acme").bios_tool, "the update tool in your BIOS, using a file from your board maker's website");
}

TEST(Rows, Hz) {
    // No screens means no row at all, rather than an ok one.
    EXPECT_FALSE(row_hz({}));
    expect(row_hz({{"Main screen", 143, 144, true}}), {S::ok, "Main screen at 143 Hz", "", std::nullopt}, "143 of 144");
    // A gap of 2 Hz still passes, because 144 - 142 = 2. At 141 the gap is 3 and the row asks for
    // a look.
    expect(row_hz({{"Main screen", 142, 144, true}}), {S::ok, "Main screen at 142 Hz", "", std::nullopt}, "142 of 144");
    const char* fix = "Open display settings, pick that screen, and choose the highest refresh rate.";
    expect(row_hz({{"Main screen", 141, 144, true}}), {S::look, "Main screen is at 141 Hz and can do 144 Hz", fix, "display"},
           "141 of 144");
    // As soon as one screen is slow, the slow ones alone are named, so Screen 2 at its full 60 Hz
    // is left out. When none is slow, they are all listed, as in the next case.
    expect(row_hz({{"Main screen", 60, 240, true}, {"Screen 2", 60, 60, false}, {"Screen 3", 60, 144, false}}),
           {S::look, "Main screen is at 60 Hz and can do 240 Hz. Screen 3 is at 60 Hz and can do 144 Hz", fix, "display"},
           "two slow");
    expect(row_hz({{"Main screen", 165, 165, true}, {"Screen 2", 60, 60, false}}),
           {S::ok, "Main screen at 165 Hz, Screen 2 at 60 Hz", "", std::nullopt}, "all fast");
    EXPECT_EQ(row_hz({{"Main screen", 1, 1, true}})->why,
              "A fast monitor can quietly sit at a slower setting. Then every game looks less smooth than it could.");
}

TEST(Rows, Ram) {
    const std::string msi_fix =
        "Turn on the memory profile in your BIOS: press Delete while the PC starts, then click the XMP, A-XMP or EXPO "
        "switch at the top of the screen. Save and restart. If the PC will not start afterwards, it will go back to "
        "safe settings by itself after a few tries.";
    const char* pair = "If you upgrade one thing, a matched pair of memory is a good place to start.";
    struct Case {
        const char* what;
        std::vector<MemoryModule> modules;
        // Battery flag as Windows reports it: 128 means there is no battery and 255 that it is
        // unknown. The one-stick advice goes by it, as a desktop can take a second stick.
        std::uint8_t battery;
        // nullopt means that the row must not appear.
        std::optional<Expect> out;
        // Set where the row is about a missing second stick, which has its own explanation text.
        bool one_stick_why = false;
    };
    // Each module has its type, size in MB, rated speed and running speed. A 0 in either speed of
    // one stick removes the row, since nothing can be compared. Otherwise the lowest of each is
    // taken: rated 3600 and 3200 give 3200. A gap of 100 is fine and 101 is not. Slow memory comes
    // before the one-stick advice. That advice is given for no battery or an unknown one, and
    // skipped for a laptop or an LPDDR5 module.
    const Case cases[] = {
        {"no modules", {}, 128, std::nullopt},
        {"unknown speed", {{"DDR4", 8192, 0, 3200}}, 128, std::nullopt},
        {"unknown configured", {{"DDR4", 8192, 3200, 0}, {"DDR4", 8192, 3200, 3200}}, 128, std::nullopt},
        {"slowest of each", {{"DDR4", 16384, 3600, 2133}, {"DDR4", 16384, 3200, 2133}}, 128,
         Expect{S::look, "Running at 2133 MT/s, rated for 3200 MT/s (2 sticks)", msi_fix, std::nullopt}},
        {"100 below is fine", {{"DDR4", 16384, 3200, 3100}, {"DDR4", 16384, 3200, 3100}}, 128,
         Expect{S::ok, "3100 MT/s, its reported full speed (2 sticks)", "", std::nullopt}},
        {"101 below", {{"DDR4", 16384, 3200, 3099}, {"DDR4", 16384, 3200, 3099}}, 128,
         Expect{S::look, "Running at 3099 MT/s, rated for 3200 MT/s (2 sticks)", msi_fix, std::nullopt}},
        {"one stick on a desktop", {{"DDR4", 16384, 3200, 3200}}, 128,
         Expect{S::look, "3200 MT/s, but only 1 stick", pair, std::nullopt}, true},
        {"one stick, battery unknown", {{"DDR5", 16384, 4800, 4800}}, 255,
         Expect{S::look, "4800 MT/s, but only 1 stick", pair, std::nullopt}, true},
        {"one stick in a laptop", {{"DDR4", 16384, 3200, 3200}}, 0,
         Expect{S::ok, "3200 MT/s, its reported full speed (1 stick)", "", std::nullopt}},
        {"one LPDDR5 stick", {{"LPDDR5", 16384, 6400, 6400}}, 128,
         Expect{S::ok, "6400 MT/s, its reported full speed (1 stick)", "", std::nullopt}},
        {"one slow stick", {{"DDR4", 16384, 3200, 2400}}, 128,
         Expect{S::look, "Running at 2400 MT/s, rated for 3200 MT/s (1 stick)", msi_fix, std::nullopt}},
    };
    for (auto& c : cases) {
        // The maker is fixed to one that board_advice knows, which is why the expected fix has
        // that maker's BIOS steps.
        auto r = row_ram(c.modules, "Micro-Star International Co., Ltd.", c.battery);
        if (!c.out) {
            EXPECT_FALSE(r) << c.what;
            continue;
        }
        expect(r, *c.out, c.what);
        EXPECT_EQ(r->why, c.one_stick_why
                              ? "Two matching sticks let the processor read from both at once. Games often feel smoother."
                              : "Memory often ships running slower than the speed on the box. The full speed is usually "
                                "a setting called XMP or EXPO.")
            << c.what;
    }
    // an unknown maker gets the general steps
    EXPECT_NE(row_ram({{"DDR4", 1, 3600, 2133}}, "", 128)->fix.find("look for a setting called XMP, EXPO or DOCP"),
              std::string::npos);
}

TEST(Rows, Load) {
    // A load of 0 is taken as no reading, so there is no row. The look state starts at exactly 80.
    EXPECT_FALSE(row_load(0));
    expect(row_load(79), {S::ok, "79% is in use right now", "", std::nullopt}, "79");
    expect(row_load(80), {S::look, "80% is in use right now",
                          "Close browser tabs and apps you are not using, then run this again.", std::nullopt},
           "80");
}

TEST(Rows, Start) {
    const char* fix = "Switch off the ones you do not need every time, like game launchers and chat apps you can open "
                      "yourself. Leave your antivirus, audio and mouse or keyboard apps on.";
    expect(row_start({}), {S::ok, "Nothing extra starts with Windows", "", std::nullopt}, "none");
    expect(row_start({"RtkAudUService", "LGHUB"}), {S::ok, "2 start with Windows: RtkAudUService, LGHUB", "", "startup"},
           "light");
    // Once heavier programs are present they alone are named, while the count still covers all
    // three. Two of them do not change the state.
    expect(row_start({"Discord", "RtkAudUService", "Steam"}),
           {S::ok, "3 start with Windows. The heavier ones: Discord, Steam", "", "startup"}, "two heavy");
    // The third heavier program turns the row to look, however few entries there are in total.
    expect(row_start({"Discord", "Steam", "EpicGamesLauncher"}),
           {S::look, "3 start with Windows. The heavier ones: Discord, Steam, EpicGamesLauncher", fix, "startup"},
           "three heavy");
    expect(row_start({"a", "b", "c", "d", "e", "f"}), {S::ok, "6 start with Windows: a, b, c, d, e, f", "", "startup"},
           "six");
    // Without heavier ones the limit is the number of entries: six are ok and seven are not. The
    // count says 7, but join_six shows six names and cuts the first to 28 characters, which leaves
    // the blank before the comma.
    expect(row_start({"Application number one with a long name", "b", "c", "d", "e", "f", "g"}),
           {S::look, "7 start with Windows: Application number one with , b, c, d, e, f", fix, "startup"}, "seven");
    // The heavier ones are found by a part of the name, so an entry with an ending of its own such
    // as _0F3B still counts.
    expect(row_start({"MicrosoftEdgeAutoLaunch_0F3B", "ea app", "Battle.net"}),
           {S::look, "3 start with Windows. The heavier ones: MicrosoftEdgeAutoLaunch_0F3B, ea app, Battle.net", fix,
            "startup"},
           "substring words");
}

TEST(Rows, Gpu) {
    // The driver number is the last five digits of the last two pieces together, with the final
    // piece filled up to four digits. 15 and 6636 give 156636, then 56636, shown as 566.36; 15 and
    // 1 give 150001, then 500.01. A final piece of five digits, a missing piece or an empty one
    // leaves the text as it came.
    const std::pair<const char*, const char*> versions[] = {
        {"32.0.15.6636", "566.36"}, {"31.0.15.1", "500.01"}, {"31.0.15.12345", "31.0.15.12345"},
        {"32.0.15", "32.0.15"},     {"32.0..6636", "32.0..6636"}, {"", ""}, {"27.21.14.5671", "456.71"},
    };
    for (auto [v, shown] : versions) EXPECT_EQ(nvidia_version(v), shown) << v;

    // The row gets today's month as an argument. With a fixed one the ages below stay the same
    // whenever the test runs.
    YearMonth today{2025, 6};
    auto nv = [](const char* date) { return GpuEntry{"NVIDIA GeForce RTX 4070", "32.0.15.6636", 12 * gib, date}; };
    const char* nv_fix = "Install the newest driver from the NVIDIA App. Pick a clean install if it offers one.";
    EXPECT_FALSE(row_gpu(nv(""), today));
    // A date that parse_date refuses counts like a missing one: no row, rather than a guessed age.
    EXPECT_FALSE(row_gpu(nv("2025-03-01"), today));
    expect(row_gpu(nv("3-1-2025"), today), {S::ok, "Version 566.36, 3 months old", "", std::nullopt}, "3");
    // Up to 3 months is ok, 4 to 7 is info, and from 8 on it is look. February to June makes 4,
    // and October 2024 to June 2025 makes 8.
    expect(row_gpu(nv("2-1-2025"), today), {S::info, "Version 566.36, 4 months old", nv_fix, std::nullopt}, "4");
    expect(row_gpu(nv("11-1-2024"), today), {S::info, "Version 566.36, 7 months old", nv_fix, std::nullopt}, "7");
    expect(row_gpu(nv("10-1-2024"), today), {S::look, "Version 566.36, 8 months old", nv_fix, std::nullopt}, "8");
    // December 2022 to June 2025 is 30 months, which age_text rounds down to 2 years.
    expect(row_gpu(nv("12-1-2022"), today), {S::look, "Version 566.36, about 2 years old", nv_fix, std::nullopt}, "30");
    // A driver dated after today has a negative age and passes as new, so a PC clock that runs
    // behind raises no alarm.
    expect(row_gpu(nv("9-1-2025"), today), {S::ok, "Version 566.36, from this month", "", std::nullopt}, "future");
    // The version is rewritten for NVIDIA alone; other makers' numbers are shown as read. 1-5-2025
    // is January 5, which makes it 5 months old.
    expect(row_gpu({"AMD Radeon RX 7800 XT", "31.0.24027.1012", 16 * gib, "1-5-2025"}, today),
           {S::info, "Version 31.0.24027.1012, 5 months old",
            "Install the newest driver from AMD Software: Adrenalin Edition. Pick a clean install if it offers one.",
            std::nullopt},
           "amd");
    expect(row_gpu({"Intel(R) Arc(TM) A770 Graphics", "32.0.101.6129", 16 * gib, "1-5-2024"}, today),
           {S::look, "Version 32.0.101.6129, 17 months old",
            "Install the newest driver from Intel Graphics Software. Pick a clean install if it offers one.",
            std::nullopt},
           "intel");
    // A maker without an entry of its own gets the general wording in place of an app name.
    expect(row_gpu({"Moore Threads MTT S80", "1.0", 16 * gib, "1-5-2024"}, today),
           {S::look, "Version 1.0, 17 months old",
            "Install the newest driver from your graphics card maker's app. Pick a clean install if it offers one.",
            std::nullopt},
           "other");
}

TEST(Rows, Rec) {
    const char* fix = "Keep the one you actually use. Press Close the extras to shut the others now, and turn off Game "
                      "Bar's background recording if it is listed.";
    const char* idle = " (usually idle unless its clipping is switched on).";
    struct Case {
        std::vector<std::string> running;
        bool game_bar;
        Expect out;
    };
    // Programs of one product count once, as with the two OBS and the two Streamlabs names.
    // Overwolf and SteelSeries Moments are mentioned as open but never raise the count. The names
    // come in the row's own order, not that of the running list: medal.exe is given first, yet OBS
    // Studio leads. The captures page is offered when Game Bar is one of several recorders, not
    // when it is the single one.
    const Case cases[] = {
        {{}, false, {S::ok, "None recording.", "", std::nullopt}},
        {{"obs.exe", "obs64.exe"}, false, {S::ok, "Only OBS Studio can record.", "", std::nullopt}},
        {{"overwolf.exe"}, false, {S::ok, std::string("None recording. Also open: Overwolf") + idle, "", std::nullopt}},
        {{}, true, {S::ok, "Only Xbox Game Bar background recording can record.", "", std::nullopt}},
        {{"medal.exe", "obs64.exe"}, false,
         {S::look, "2 can record at the same time: OBS Studio, Medal.", fix, std::nullopt}},
        {{"obs64.exe"}, true,
         {S::look, "2 can record at the same time: OBS Studio, Xbox Game Bar background recording.", fix, "captures"}},
        {{"steelseriesmoments.exe", "overwolf.exe", "streamlabs obs.exe", "streamlabs desktop.exe"}, false,
         {S::ok, std::string("Only Streamlabs can record. Also open: Overwolf, SteelSeries Moments") + idle, "",
          std::nullopt}},
    };
    for (auto& c : cases) expect(row_rec(c.running, c.game_bar), c.out, c.running.empty() ? "-" : c.running[0]);

    // The first value has to be 1; missing counts as off. The second can only switch recording
    // off: a 0 does so, while a missing one leaves it on.
    EXPECT_TRUE(game_bar_recording(1, std::nullopt));
    EXPECT_TRUE(game_bar_recording(1, 1));
    EXPECT_FALSE(game_bar_recording(1, 0));
    EXPECT_FALSE(game_bar_recording(0, 1));
    EXPECT_FALSE(game_bar_recording(std::nullopt, 1));
    // Holds the size of the table, so an entry added or lost by accident fails here. Change the
    // number together with the table.
    EXPECT_EQ(recorders().size(), 15u);
}

TEST(Rows, Accel) {
    const char* on_fix = "Open mouse settings, choose Additional mouse settings, then Pointer Options, and untick "
                         "Enhance pointer precision.";
    const char* speed_fix = "Fine if you like it. For the most exact desktop and menu aim, set pointer speed back to 10 "
                            "and change sensitivity in your mouse app or game instead.";
    const char* off = "Off, with Windows pointer speed at the default";
    // One set of readings, the speed before the sensitivity, and the row it must give. The leading
    // flag is false when nothing could be read, and the row is then ok.
    struct Case {
        MouseSettings m;
        Expect out;
    };
    // Acceleration comes first: when it is on, a pointer speed of 14 is not mentioned. A speed of
    // 2 counts as on just like 1, and a missing one as off. The sensitivity is read as a number,
    // so "+6" shows as 6. A 0, which is not on the scale of 20, and the word "fast" both fall back
    // to the default of 10.
    const Case cases[] = {
        {{true, "1", "10"}, {S::look, "On (Enhance pointer precision)", on_fix, "mouse"}},
        {{true, "1", "14"}, {S::look, "On (Enhance pointer precision)", on_fix, "mouse"}},
        {{true, "2", std::nullopt}, {S::look, "On (Enhance pointer precision)", on_fix, "mouse"}},
        {{true, "0", "14"}, {S::info, "Off. Windows pointer speed is 14 of 20 instead of the default 10", speed_fix, "mouse"}},
        {{true, "0", "+6"}, {S::info, "Off. Windows pointer speed is 6 of 20 instead of the default 10", speed_fix, "mouse"}},
        {{true, "0", "10"}, {S::ok, off, "", std::nullopt}},
        {{true, "0", "0"}, {S::ok, off, "", std::nullopt}},
        {{true, "0", "fast"}, {S::ok, off, "", std::nullopt}},  // not a number counts as 10
        {{true, std::nullopt, std::nullopt}, {S::ok, off, "", std::nullopt}},
        {{false, std::nullopt, std::nullopt}, {S::ok, off, "", std::nullopt}},
    };
    for (auto& c : cases) expect(row_accel(c.m), c.out, c.m.speed.value_or("-") + "/" + c.m.sensitivity.value_or("-"));
    // The row comes back as a plain Check, so `why` can be read without a test; this row cannot be
    // absent.
    EXPECT_NE(row_accel({}).why.find("\"Enhance pointer precision\""), std::string_view::npos);
}

TEST(Rows, Gear) {
    // The link is looked up from the brand, as for a real device. An empty brand is the case of
    // gear from no known maker.
    auto dev = [](std::string name, std::string_view brand, std::string_view app) {
        return gear::Device{std::move(name), brand, app, 1, 1, gear::app_link(brand)};
    };
    EXPECT_FALSE(row_gear({}));
    // The lists are mice, keyboards and audio, in that order. The keyboard without a brand is left
    // out of the names and asks for no app.
    gear::Devices d{{dev("G502 HERO", "Logitech", "Logitech G HUB")},
                    {dev("Huntsman Mini", "Razer", "Razer Synapse"), dev("USB Keyboard", "", "")},
                    {}};
    auto r = row_gear(d);
    ASSERT_TRUE(r);
    expect(r->check, {S::info, "G502 HERO, Huntsman Mini",
                      "Open Logitech G HUB and Razer Synapse to set 1000 Hz and check for firmware updates. Then run the "
                      "mouse test on this page.",
                      std::nullopt},
           "two brands");
    EXPECT_EQ(r->link, "app:logitech");

    // the link comes from the first device with one, in the order mice, keyboards, audio
    gear::Devices later{{dev("Mouse", "", "")}, {}, {dev("Cloud II", "HyperX", "HyperX NGENUITY")}};
    EXPECT_EQ(row_gear(later)->link, "app:hyperx");

    // A device without a known brand still gives a row, with general advice and no link. That
    // differs from the empty Devices above, which gives none.
    gear::Devices none{{dev("USB Mouse", "", "")}, {}, {}};
    auto n = row_gear(none);
    expect(n->check, {S::info, "No gaming brand found. You can add your gear on the My PC page",
                      "Use the mouse test on this page to measure your polling rate. Check your mouse maker's website "
                      "for firmware updates.",
                      std::nullopt},
           "no brand");
    EXPECT_FALSE(n->link);

    // The apps are gathered from all five devices, each named once and in alphabetical order.
    // Razer Synapse therefore appears once for two mice, and the app of K2 is listed even though
    // its name falls past the limit of four.
    gear::Devices many{{dev("M1", "Razer", "Razer Synapse"), dev("M2", "Razer", "Razer Synapse"),
                        dev("M3", "Corsair", "Corsair iCUE")},
                       {dev("K1", "Wooting", "Wootility"), dev("K2", "Keychron", "Keychron Launcher (in your browser)")},
                       {}};
    auto m = row_gear(many);
    EXPECT_EQ(m->check.found, "M1, M2, M3, K1");  // at most four names
    EXPECT_EQ(m->check.fix, "Open Corsair iCUE and Keychron Launcher (in your browser) and Razer Synapse and Wootility to "
                            "set 1000 Hz and check for firmware updates. Then run the mouse test on this page.");
}

TEST(Rows, Bios) {
    YearMonth today{2025, 6};
    BoardValues b{"Gigabyte Technology Co., Ltd.", "B550 AORUS ELITE", "F12", ""};
    // Works on a copy, so the cases differ in nothing but the date.
    auto at = [&](const char* date) {
        auto x = b;
        x.bios_date = date;
        return row_bios(x, today);
    };
    const std::string fix = "Look up your board on its maker's support page and compare versions. If there is a newer "
                            "one, use Q-Flash, in the BIOS. Keep the PC plugged in and do not turn it off while it "
                            "updates.";
    const std::string board = "Gigabyte Technology Co., Ltd. B550 AORUS ELITE: version F12, ";
    // No date or one in another order gives no row. A slash works as a separator, but a year in
    // front does not.
    EXPECT_FALSE(at(""));
    EXPECT_FALSE(at("2024/01/01"));
    // The limits are wider than for a graphics driver: 14 months is still ok, 15 is info and 30 is
    // look.
    expect(at("04/01/2024"), {S::ok, board + "14 months old", "", std::nullopt}, "14");
    expect(at("03/01/2024"), {S::info, board + "15 months old", fix, std::nullopt}, "15");
    // January 2023 is 29 months back and December 2022 is 30. Both read "about 2 years old", so
    // the state can change while the age text stays the same.
    expect(at("01/01/2023"), {S::info, board + "about 2 years old", fix, std::nullopt}, "29");
    expect(at("12/01/2022"), {S::look, board + "about 2 years old", fix, std::nullopt}, "30");
    // With neither maker nor product the text starts at the version, without a colon in front.
    expect(row_bios({"", "", "1.2.0", "01/01/2025"}, today), {S::ok, "version 1.2.0, 5 months old", "", std::nullopt},
           "no board");
    // A missing version is replaced by the word BIOS. The age is 65 months, which makes 5 whole
    // years. The maker picks the tool named in the fix.
    expect(row_bios({"Dell Inc.", "", "", "01/01/2020"}, today),
           {S::look, "Dell Inc.: BIOS, about 5 years old",
            "Look up your board on its maker's support page and compare versions. If there is a newer one, use the "
            "maker's support app (Dell, HP or Lenovo). Keep the PC plugged in and do not turn it off while it updates.",
            std::nullopt},
           "no version");
}

TEST(Rows, Space) {
    const std::string tail = ". Try the Clean up page first, then uninstall games you no longer play. Storage settings "
                             "show what is taking the room.";
    // The kind is 0 for an SSD, 1 for a hard drive and 2 for unknown, which is shown as "drive".
    // The flag marks the drive Windows is on.
    auto drive = [](const char* name, std::uint64_t free, std::uint64_t total, std::uint8_t kind, bool windows) {
        return SpaceDrive{name, free, total, kind, windows};
    };
    EXPECT_FALSE(row_space({}));
    struct Case {
        const char* what;
        std::vector<SpaceDrive> drives;
        Expect out;
    };
    // An SSD or an unknown kind should have 15% free, a hard drive 20%. The fix gives the
    // distance: 15% of 1000 GB is 150, less 120 free leaves 30. The Windows drive must also have
    // 20 GB free, so 18 of 60 GB is look in spite of its 30%, while exactly 20 passes. Percentages
    // are rounded down, so 10 of 2000 GB shows as 0%. With several drives the worst sets the
    // state, all are listed, and the fix names just those that fall short.
    const Case cases[] = {
        {"SSD 12 % is info", {drive("D:", 120 * gib, 1000 * gib, 0, false)},
         {S::info, "D: 120 GB free of 1.0 TB (12%), SSD", "D: needs about 30 GB more free to reach 15%" + tail,
          "storage"}},
        {"SSD 9 % is look", {drive("D:", 90 * gib, 1000 * gib, 0, false)},
         {S::look, "D: 90 GB free of 1.0 TB (9%), SSD", "D: needs about 60 GB more free to reach 15%" + tail,
          "storage"}},
        {"hard drive 16 % is info", {drive("E:", 160 * gib, 1000 * gib, 1, false)},
         {S::info, "E: 160 GB free of 1.0 TB (16%), hard drive", "E: needs about 40 GB more free to reach 20%" + tail,
          "storage"}},
        {"hard drive 14 % is look", {drive("E:", 140 * gib, 1000 * gib, 1, false)},
         {S::look, "E: 140 GB free of 1.0 TB (14%), hard drive", "E: needs about 60 GB more free to reach 20%" + tail,
          "storage"}},
        {"unknown kind counts 15", {drive("F:", 150 * gib, 1000 * gib, 2, false)},
         {S::ok, "F: 150 GB free of 1.0 TB (15%), drive", "", std::nullopt}},
        {"small Windows drive", {drive("C:", 18 * gib, 60 * gib, 0, true)},
         {S::look, "C: 18 GB free of 60 GB (30%), SSD, Windows", "C: needs about 2 GB more free to reach 15%" + tail,
          "storage"}},
        {"Windows drive at 20 GiB", {drive("C:", 20 * gib, 100 * gib, 0, true)},
         {S::ok, "C: 20 GB free of 100 GB (20%), SSD, Windows", "", std::nullopt}},
        {"worst drive decides", {drive("C:", 300 * gib, 931 * gib, 0, true), drive("D:", 120 * gib, 1000 * gib, 0, false),
                                 drive("E:", 10 * gib, 2000 * gib, 1, false)},
         {S::look,
          "C: 300 GB free of 931 GB (32%), SSD, Windows. D: 120 GB free of 1.0 TB (12%), SSD. E: 10 GB free of 2.0 "
          "TB (0%), hard drive",
          "D: needs about 30 GB more free to reach 15%. E: needs about 390 GB more free to reach 20%" + tail, "storage"}},
    };
    for (auto& c : cases) expect(row_space(c.drives), c.out, c.what);

    // Sizes go by powers of 1024, but the unit changes at 1000 GB: 1000 / 1024 is 0.98, shown as
    // 1.0 TB. One byte less gives 999 GB, as whole gigabytes are rounded down. A drive sold as 2
    // TB has 2 x 10^12 bytes and shows as 1.8 TB.
    EXPECT_EQ(size_text(1000 * gib), "1.0 TB");
    EXPECT_EQ(size_text(1000 * gib - 1), "999 GB");
    EXPECT_EQ(size_text(2'000'000'000'000ull), "1.8 TB");
    EXPECT_EQ(size_text(931 * gib), "931 GB");
    EXPECT_EQ(size_text(0), "0 GB");
}

TEST(Rows, DrivePowerGameUpWin) {
    // For an unknown kind of drive there is no row, as neither verdict could be given.
    EXPECT_FALSE(row_drive(2));
    expect(row_drive(0), {S::ok, "Windows is on a fast solid-state drive", "", std::nullopt}, "ssd");
    expect(row_drive(1), {S::look, "Windows is on a spinning hard drive",
                          "Moving Windows to an SSD is the best upgrade you can make.", std::nullopt},
           "hdd");

    EXPECT_FALSE(row_power(std::nullopt, 1, 128));
    // `data1` is the first part of the power plan's GUID, and `ac` and `flag` are the line status
    // and battery flag that Windows reports.
    struct Power {
        std::uint32_t data1;
        std::uint8_t ac, flag;
        Expect out;
    };
    // The PC counts as running on battery when the line status is 0 and the flag is neither 128
    // (no battery) nor 255 (unknown). A line status of 255 does not count either. On battery the
    // advice to plug in replaces the one to switch plans, but with Power saver the power page is
    // still offered. A plan that is not known by name is ok.
    const Power plans[] = {
        {0x381b4222, 1, 128, {S::ok, "Using Balanced", "", std::nullopt}},
        {0x8c5e7fda, 1, 128, {S::ok, "Using High performance", "", std::nullopt}},
        {0xe9a42b02, 1, 128, {S::ok, "Using Ultimate performance", "", std::nullopt}},
        {0x12345678, 1, 128, {S::ok, "Using a custom plan", "", std::nullopt}},
        {0xa1841308, 1, 128, {S::look, "Using Power saver", "Switch to Balanced.", "power"}},
        {0x381b4222, 0, 1, {S::look, "Using Balanced, and running on battery", "Plug in before you play.", std::nullopt}},
        {0xa1841308, 0, 8, {S::look, "Using Power saver, and running on battery", "Plug in before you play.", "power"}},
        {0x381b4222, 0, 128, {S::ok, "Using Balanced", "", std::nullopt}},  // offline but no battery
        {0x381b4222, 0, 255, {S::ok, "Using Balanced", "", std::nullopt}},  // battery unknown
        {0x381b4222, 255, 1, {S::ok, "Using Balanced", "", std::nullopt}},  // line status unknown
    };
    for (auto& p : plans) expect(row_power(p.data1, p.ac, p.flag), p.out, p.out.found);

    // Build 0 means that the Windows version could not be read, so the setting is not judged.
    EXPECT_FALSE(row_game(0, 0));
    expect(row_game(22631, 0), {S::look, "Off", "Turn it on in settings.", "game"}, "0");
    expect(row_game(22631, 2), {S::look, "Off", "Turn it on in settings.", "game"}, "2");
    expect(row_game(22631, 1), {S::ok, "On", "", std::nullopt}, "1");
    // A missing value counts as on. Of the values that can be read 1 is on, while 0 and 2 are off.
    expect(row_game(22631, std::nullopt), {S::ok, "On", "", std::nullopt}, "missing");

    const char* restart = "Choose Restart from the Start menu when you get a chance.";
    // The time is in milliseconds, and 86400000 make one day. Days are rounded down: 6 days and 23
    // hours still read as 6. The look state starts at exactly 7 days, 604800000, and one
    // millisecond less is ok.
    const std::pair<std::uint64_t, Expect> ups[] = {
        {0, {S::ok, "Within the last day", "", std::nullopt}},
        {86'399'999, {S::ok, "Within the last day", "", std::nullopt}},
        {86'400'000, {S::ok, "1 day ago", "", std::nullopt}},
        {(6 * 24 + 23) * 3'600'000ull, {S::ok, "6 days ago", "", std::nullopt}},
        {604'799'999, {S::ok, "6 days ago", "", std::nullopt}},
        {604'800'000, {S::look, "7 days ago", restart, std::nullopt}},
        {40 * 86'400'000ull, {S::look, "40 days ago", restart, std::nullopt}},
    };
    for (auto& [ms, e] : ups) expect(row_up(ms), e, std::to_string(ms));

    // Build 0 is unknown and 22000 is the first of Windows 11, so neither gives a row. Builds in
    // between are all called Windows 10, down to 1, as there is no lower limit.
    EXPECT_FALSE(row_win(0));
    EXPECT_FALSE(row_win(22000));
    expect(row_win(19045), {S::info, "Windows 10", "Check in settings whether this PC can move to Windows 11.", "update"},
           "19045");
    expect(row_win(21999), {S::info, "Windows 10", "Check in settings whether this PC can move to Windows 11.", "update"},
           "21999");
    expect(row_win(1), {S::info, "Windows 10", "Check in settings whether this PC can move to Windows 11.", "update"}, "1");
}

}  // namespace
