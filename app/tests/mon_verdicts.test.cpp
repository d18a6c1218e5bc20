// The temperature and slow-down rows over a run of readings: each threshold at its boundary, the
// motherboard sensor's rounding and fixed-value note, cards without readings, two cards of one model.
#include "app/src/mon/verdicts.h"

#include <gtest/gtest.h>

#include "app/src/mon/derive.h"

namespace {

using namespace mon;
using diag::CheckState;

// These texts are written out again instead of taken from the code, so a change of wording there
// has to be made here as well.
constexpr std::string_view hot_fix =
    "Clean dust from the fans and filters, give the case room to breathe, and check that every fan spins. A laptop "
    "runs cooler on a hard, flat surface.";
constexpr std::string_view rest_fix = "Start a game with this page open for a few minutes to see temperatures under load.";
constexpr std::string_view heat_fix =
    "Clean dust from fans and filters, and make sure air can get in and out of the case. A laptop cooling pad helps too.";
constexpr std::string_view power_fix =
    "If the processor is not hot, the cause is often a power saving plan or running on battery. Plug in and pick the "
    "Best performance power mode.";

// Without bits the card is not slowing down, so the throttle row stays away. An empty load counts
// as at rest.
GpuSample nvidia(std::string name, std::optional<std::int32_t> temp, std::optional<std::uint8_t> load, std::uint32_t bits = 0) {
    GpuSample g;
    g.name = std::move(name);
    g.vendor = "NVIDIA";
    g.temp_c = temp;
    g.load = load;
    g.throttle_bits = bits;
    return g;
}

// Only a name, vendor and note, as a card the driver functions cannot read: no temperature, load
// or throttle bits.
GpuSample amd() {
    GpuSample g;
    g.name = "AMD Radeon RX 7800 XT";
    g.vendor = "AMD";
    g.note = other_card_note;
    return g;
}

// The defaults describe a processor that is not held back and has no limit reading, so a test
// names only what it is about.
Sample reading(std::optional<float> cpu_temp, std::vector<GpuSample> gpus = {}, bool throttled = false,
               std::optional<std::uint8_t> limit = std::nullopt) {
    Sample s;
    s.cpu.temp_c = cpu_temp;
    s.cpu.throttled = throttled;
    s.cpu.limit = limit;
    s.gpus = std::move(gpus);
    return s;
}

// The copies are identical, so a temperature repeated this way never moves; that matters for the
// fixed-value note.
std::vector<Sample> times(std::size_t n, const Sample& s) { return std::vector<Sample>(n, s); }

TEST(MonVerdicts, CardLinesAndStates) {
    struct Case {
        const char* what;
        std::vector<Sample> readings;
        CheckState state;
        std::string found;
        std::string_view fix;
    };
    const std::string card = "NVIDIA GeForce RTX 4070";
    // Under load means a load of 50 or more. There, 83 is fine, 84 is warm and 90 is hot; at rest,
    // 84 is already called high. Temperatures under load go before those at rest: with 88 C at
    // load 10 and 72 C at load 99, the row reports 72 and is fine.
    const Case cases[] = {
        {"idle card and a cool motherboard", {reading(40.0f, {nvidia(card, 45, 3)})}, CheckState::info,
         card + " is at 45 C at rest. Motherboard sensor up to 40 C: fine", rest_fix},
        {"83 under load", {reading(std::nullopt, {nvidia(card, 83, 97)})}, CheckState::ok, card + " reached 83 C under load: fine", ""},
        {"84 under load", {reading(std::nullopt, {nvidia(card, 84, 97)})}, CheckState::look,
         card + " reached 84 C under load: warm, so it may lower its speed", hot_fix},
        {"90 under load", {reading(std::nullopt, {nvidia(card, 90, 50)})}, CheckState::look,
         card + " reached 90 C under load: hot, near its limit", hot_fix},
        {"a load of 49 is at rest, even at 70", {reading(std::nullopt, {nvidia(card, 70, 49)})}, CheckState::info,
         card + " is at 70 C at rest", rest_fix},
        {"83 at rest", {reading(std::nullopt, {nvidia(card, 83, std::nullopt)})}, CheckState::info, card + " is at 83 C at rest",
         rest_fix},
        {"84 at rest is high, and severity beats the rest flag", {reading(std::nullopt, {nvidia(card, 84, 2)})}, CheckState::look,
         card + " is at 84 C without a game running, which is high", hot_fix},
        {"the hottest reading under load counts, not the hottest at rest",
         {reading(std::nullopt, {nvidia(card, 88, 10)}), reading(std::nullopt, {nvidia(card, 72, 99)})}, CheckState::ok,
         card + " reached 72 C under load: fine", ""},
    };
    for (auto& c : cases) {
        auto rows = checks(c.readings);
        // None of these readings has a slowdown, so the throttle row is left out altogether
        // instead of being shown as fine.
        ASSERT_EQ(rows.size(), 1u) << c.what;
        auto& r = rows[0];
        EXPECT_EQ(r.id, "temps");
        EXPECT_EQ(r.name, "Temperatures");
        EXPECT_EQ(r.state, c.state) << c.what;
        EXPECT_EQ(r.found, c.found) << c.what;
        EXPECT_EQ(r.fix, c.fix) << c.what;
        EXPECT_EQ(r.open, std::nullopt);
    }
}

TEST(MonVerdicts, MotherboardSensor) {
    struct Case {
        float temp;
        CheckState state;
        std::string found;
        std::string_view fix;
    };
    // The thresholds of 85 and 95 apply to the raw value and the text shows the rounded one. So
    // 84.9 prints as 85 C and is still fine, while 85.0 prints the same number and is warm. Ties
    // go to the even number: 84.5 gives 84 and 85.5 gives 86.
    const Case cases[] = {
        {84.5f, CheckState::ok, "Motherboard sensor up to 84 C: fine", ""},  // 84.5 prints as 84 (a tie to even)
        {84.9f, CheckState::ok, "Motherboard sensor up to 85 C: fine", ""},
        {85.0f, CheckState::info, "Motherboard sensor up to 85 C: warm, but within what processors are designed for", ""},
        {85.5f, CheckState::info, "Motherboard sensor up to 86 C: warm, but within what processors are designed for", ""},
        {88.0f, CheckState::info, "Motherboard sensor up to 88 C: warm, but within what processors are designed for", ""},
        {94.9f, CheckState::info, "Motherboard sensor up to 95 C: warm, but within what processors are designed for", ""},
        {95.0f, CheckState::look, "Motherboard sensor up to 95 C: very hot", hot_fix},
    };
    for (auto& c : cases) {
        // The second reading is 10 degrees lower, so the row has to use the highest value of the
        // run and not the latest.
        auto r = checks({reading(c.temp), reading(c.temp - 10)})[0];
        EXPECT_EQ(r.state, c.state) << c.temp;
        EXPECT_EQ(r.found, c.found) << c.temp;
        EXPECT_EQ(r.fix, c.fix) << c.temp;
    }
}

TEST(MonVerdicts, FixedValueNoteNeedsFifteenReadings) {
    const std::string note = ". This reading has not moved, so it may be a fixed value and not a real temperature";
    EXPECT_EQ(checks(times(15, reading(27.8f)))[0].found, "Motherboard sensor up to 28 C: fine" + note);
    EXPECT_EQ(checks(times(14, reading(27.8f)))[0].found, "Motherboard sensor up to 28 C: fine");
    auto moved = times(20, reading(27.8f));
    // One reading that differs by 0.1 is enough to drop the note. Both values round to 28, so the
    // comparison is made before rounding.
    moved[3].cpu.temp_c = 27.7f;
    EXPECT_EQ(checks(moved)[0].found, "Motherboard sensor up to 28 C: fine");
    // readings without a processor temperature count toward the fifteen
    auto sparse = times(14, reading(std::nullopt));
    sparse.push_back(reading(30.0f));
    EXPECT_EQ(checks(sparse)[0].found, "Motherboard sensor up to 30 C: fine" + note);
}

TEST(MonVerdicts, CardsWithoutReadings) {
    // an AMD card beside a working NVIDIA card: the note follows the fix after one blank
    auto r = checks({reading(std::nullopt, {nvidia("NVIDIA GeForce RTX 3060", 50, 5), amd()})})[0];
    EXPECT_EQ(r.found, "NVIDIA GeForce RTX 3060 is at 50 C at rest");
    EXPECT_EQ(r.state, CheckState::info);
    EXPECT_EQ(r.fix, std::string(rest_fix) + " " + std::string(other_card_note));
    // with nothing else to do the note stands alone
    r = checks({reading(std::nullopt, {nvidia("NVIDIA GeForce RTX 3060", 60, 90), amd()})})[0];
    EXPECT_EQ(r.state, CheckState::ok);
    EXPECT_EQ(r.fix, other_card_note);
    // no temperature anywhere: the no-sensor row
    r = checks({reading(std::nullopt, {amd()})})[0];
    EXPECT_EQ(r.state, CheckState::info);
    EXPECT_EQ(r.found, "No temperature sensor could be read without a driver");
    EXPECT_EQ(r.fix,
              "Korvelin reads NVIDIA cards and the motherboard's own sensor, and installs no drivers to read more. Your "
              "graphics card's app usually shows its temperature.");
    EXPECT_EQ(r.open, std::nullopt);
    // An empty run still gives one row, so the page has something to show before the first
    // reading.
    EXPECT_EQ(checks({})[0].found, "No temperature sensor could be read without a driver");
}

TEST(MonVerdicts, ThrottleRow) {
    const std::string card = "NVIDIA GeForce RTX 4080";
    struct Case {
        const char* what;
        std::vector<Sample> readings;
        std::string found;
        std::string fix;
        std::optional<std::string_view> open;
    };
    auto held = times(120, reading(70.0f));
    // Three readings of 120 are held back, which gives the "3 of 120" below. The lowest limit seen
    // is reported: of 60 and 75 it is 60.
    for (int i : {10, 50, 90}) held[i].cpu.throttled = true;
    held[50].cpu.limit = 60;
    held[90].cpu.limit = 75;
    held[20].cpu.limit = 95;  // 90 or above never counts as a limit seen
    // Held back in each reading but with a limit of 100, so the sentence has no percentage.
    auto held_no_limit = times(10, reading(70.0f, {}, true, 100));
    // Bits 0x3 carry heat (0x1) together with the power limit (0x2); the reading still counts once
    // as a heat slowdown. The last reading has neither, so both counts are 4 of 5. The processor
    // is at 70 C, so its part gets the power advice after the card's heat advice.
    auto both = times(4, reading(70.0f, {nvidia(card, 86, 99, 0x3)}, true));
    both.push_back(reading(70.0f, {nvidia(card, 70, 99)}));
    // At 91 C the processor counts as hot, so being held back gets the heat advice, and no link to
    // the power settings.
    auto hot_cpu = times(2, reading(91.0f, {}, true));
    auto card_only = times(3, reading(60.0f, {nvidia(card, 87, 99, 0x1)}));
    const Case cases[] = {
        {"the processor held back, not hot", held, "The processor was held back in 3 of 120 readings, at times held to 60% of its speed",
         std::string(power_fix), "power"},
        {"held back without a low limit", held_no_limit, "The processor was held back in 10 of 10 readings", std::string(power_fix),
         "power"},
        {"a card slowing from heat and the processor held back", both,
         card + " slowed down from heat in 4 of 5 readings. The processor was held back in 4 of 5 readings",
         std::string(heat_fix) + " " + std::string(power_fix), "power"},
        {"a hot processor held back", hot_cpu, "The processor was held back in 2 of 2 readings", std::string(heat_fix), std::nullopt},
        {"a card slowing from heat alone", card_only, card + " slowed down from heat in 3 of 3 readings", std::string(heat_fix),
         std::nullopt},
    };
    for (auto& c : cases) {
        auto rows = checks(c.readings);
        // The temperatures row comes first and the throttle row second; the index below relies on
        // that order.
        ASSERT_EQ(rows.size(), 2u) << c.what;
        auto& r = rows[1];
        EXPECT_EQ(r.id, "throttle");
        EXPECT_EQ(r.name, "Slowing down when hot");
        EXPECT_EQ(r.state, CheckState::look);
        EXPECT_EQ(r.found, c.found) << c.what;
        EXPECT_EQ(r.fix, c.fix) << c.what;
        // The power link appears exactly in the cases whose fix contains the power advice.
        EXPECT_EQ(r.open, c.open) << c.what;
        EXPECT_EQ(r.why,
                  "When a part gets too hot or runs out of power, it lowers its own speed to stay safe. Games then stutter "
                  "or drop frames, often after a few minutes of play.");
    }
    // at the power limit (bit 0x2) is no heat slowdown: only the temps row
    EXPECT_EQ(checks(times(5, reading(60.0f, {nvidia(card, 70, 99, 0x2)}))).size(), 1u);
}

TEST(MonVerdicts, TwoCardsOfOneModelStayTwo) {
    const std::string card = "NVIDIA GeForce RTX 3090";
    auto readings = times(10, reading(std::nullopt, {nvidia(card, 88, 99, 0x1), nvidia(card, 71, 99, 0x1)}));
    // The second card is clear of heat in one reading, so the two counts differ: 10 and 9. Cards
    // are told apart by more than their name; merged by name, the count would reach 19 of 10
    // readings and the 71 C card would vanish behind the 88 C one.
    readings[0].gpus[1].throttle_bits = 0;
    auto rows = checks(readings);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].found, card + " reached 88 C under load: warm, so it may lower its speed. " + card +
                                 " reached 71 C under load: fine");
    // each count is out of the readings, never more than there are
    EXPECT_EQ(rows[1].found, card + " slowed down from heat in 10 of 10 readings. " + card + " slowed down from heat in 9 of 10 readings");
}

TEST(MonVerdicts, RowsAsJson) {
    auto rows = checks({reading(40.0f, {nvidia("NVIDIA GeForce RTX 4070", 45, 3)})});
    // Compares the full text, so the key order and the why text are fixed here too. A row without
    // a link sends open as null and keeps the key.
    EXPECT_EQ(diag::to_json(rows).dump(),
              R"([{"id":"temps","name":"Temperatures","state":"info","found":"NVIDIA GeForce RTX 4070 is at 45 C at rest. )"
              R"(Motherboard sensor up to 40 C: fine","why":"Graphics cards and processors slow themselves down when they get )"
              R"(too hot, and that costs frames. NVIDIA cards are fine under about 83 C while gaming and start lowering their )"
              R"(speed above that. Processors are built to run hot: AMD Ryzen 7000 and 9000 go up to 95 C on purpose, and )"
              R"(Intel slows down near 100 C.","fix":"Start a game with this page open for a few minutes to see temperatures )"
              R"(under load.","open":null}])");
}

}  // namespace
