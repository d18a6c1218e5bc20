/*
 * Turns a series of readings into rows for the user. summarise folds the readings in one pass into
 * extremes and counts, per graphics card and for the processor; temps_row and throttle_row then
 * work from that summary alone, and checks puts their rows together. Nothing is kept between
 * calls. recent_readings is the one function here that touches the shared history, and it supplies
 * the readings that checks can judge.
 */
#include "app/src/mon/verdicts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/src/mon/derive.h"

namespace mon {

namespace {

constexpr std::string_view temps_why =
    "Graphics cards and processors slow themselves down when they get too hot, and that costs frames. NVIDIA cards "
    "are fine under about 83 C while gaming and start lowering their speed above that. Processors are built to run "
    "hot: AMD Ryzen 7000 and 9000 go up to 95 C on purpose, and Intel slows down near 100 C.";
constexpr std::string_view hot_fix =
    "Clean dust from the fans and filters, give the case room to breathe, and check that every fan spins. A laptop "
    "runs cooler on a hard, flat surface.";
constexpr std::string_view rest_fix =
    "Start a game with this page open for a few minutes to see temperatures under load.";
constexpr std::string_view no_sensor_found = "No temperature sensor could be read without a driver";
constexpr std::string_view no_sensor_fix =
    "Korvelin reads NVIDIA cards and the motherboard's own sensor, and installs no drivers to read more. Your "
    "graphics card's app usually shows its temperature.";
// Starts with a full stop because it is appended directly to the end of the sensor's sentence.
constexpr std::string_view sensor_note =
    ". This reading has not moved, so it may be a fixed value and not a real temperature";
constexpr std::string_view throttle_why =
    "When a part gets too hot or runs out of power, it lowers its own speed to stay safe. Games then stutter or drop "
    "frames, often after a few minutes of play.";
constexpr std::string_view heat_fix =
    "Clean dust from fans and filters, and make sure air can get in and out of the case. A laptop cooling pad helps "
    "too.";
constexpr std::string_view power_fix =
    "If the processor is not hot, the cause is often a power saving plan or running on battery. Plug in and pick the "
    "Best performance power mode.";

// One graphics card over the readings. Cards are told apart by name and by their place among the
// cards of that name in a reading, so that two cards of one model stay two records.
struct Card {
    std::string name;
    std::size_t nth = 0;
    // max_loaded covers only readings with a load above 49, max_temp every reading with a
    // temperature. Whenever max_loaded is set, max_temp is set too.
    std::optional<std::int32_t> max_temp, max_loaded;
    std::size_t too_hot = 0;
    // Stays false for a card that was listed but never gave a temperature; temps_row skips such a
    // card and adds a note to the fix instead.
    bool had_reading = false;
};

struct Summary {
    std::size_t total = 0;
    std::optional<float> cpu_max, cpu_min;
    std::size_t held_back = 0;
    // Taken from every reading, including those not marked as throttled, but shown only when
    // held_back is above zero.
    std::optional<std::uint8_t> lowest_limit;  // below 90
    std::vector<Card> cards;
};

Summary summarise(const std::vector<Sample>& readings) {
    Summary s;
    s.total = readings.size();
    for (auto& r : readings) {
        if (auto t = r.cpu.temp_c) {
            s.cpu_max = s.cpu_max ? std::max(*s.cpu_max, *t) : *t;
            s.cpu_min = s.cpu_min ? std::min(*s.cpu_min, *t) : *t;
        }
        if (r.cpu.throttled) ++s.held_back;
        if (auto l = r.cpu.limit; l && *l < 90) s.lowest_limit = s.lowest_limit ? std::min(*s.lowest_limit, *l) : *l;
        std::map<std::string, std::size_t> seen;  // cards of each name so far in this reading
        for (auto& g : r.gpus) {
            // Two cards both named "X" get nth 0 and 1 in each reading, which leads them to
            // separate records. This relies on the readings listing cards of one name in the same
            // order.
            std::size_t nth = seen[g.name]++;
            auto it = std::find_if(s.cards.begin(), s.cards.end(), [&](const Card& c) { return c.name == g.name && c.nth == nth; });
            if (it == s.cards.end()) {
                s.cards.push_back({g.name, nth, {}, {}, 0, false});
                // push_back may move the vector's storage, so the iterator has to be taken again.
                it = s.cards.end() - 1;
            }
            if (g.temp_c) {
                it->had_reading = true;
                it->max_temp = it->max_temp ? std::max(*it->max_temp, *g.temp_c) : *g.temp_c;
                // A card whose load is unknown is not counted as loaded, so temps_row judges it by
                // the at-rest rule.
                if (g.load && *g.load > 49) it->max_loaded = it->max_loaded ? std::max(*it->max_loaded, *g.temp_c) : *g.temp_c;
            }
            // Only the lowest bit counts as slowing down from heat; other bits leave the count
            // alone.
            if (g.throttle_bits & 0x1) ++it->too_hot;
        }
    }
    return s;
}

// A temperature with no decimals, a tie going to the even number ("%.0f" of the exact binary value).
std::string whole(double v) {
    // std::round takes ties away from zero, so an exact half is redone through half the value:
    // 62.5 gives 2 * round(31.25) = 62, and 63.5 gives 2 * round(31.75) = 64.
    double r = std::round(v);
    if (std::abs(v - std::trunc(v)) == 0.5) r = 2 * std::round(v / 2);
    return std::to_string(static_cast<long long>(r));
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) {
        if (!out.empty()) out += ". ";
        out += l;
    }
    return out;
}

// Builds one sentence per card with a temperature, then one for the motherboard sensor, and
// derives the row's state from the worst of them.
diag::Check temps_row(const Summary& s) {
    std::vector<std::string> lines;
    bool hot = false, rest = false;
    for (auto& c : s.cards) {
        if (!c.had_reading) continue;
        if (c.max_loaded) {
            auto m = *c.max_loaded;
            // Up to 83 is fine, 84 to 89 is warm and 90 or more is hot. The last two both set hot,
            // so they differ in wording but not in the row's state.
            std::string_view verdict = m < 84 ? "fine" : m < 90 ? "warm, so it may lower its speed" : "hot, near its limit";
            lines.push_back(c.name + " reached " + std::to_string(m) + " C under load: " + std::string(verdict));
            if (m >= 84) hot = true;
        } else {
            // had_reading is true here, so max_temp is certain to hold a value.
            auto m = *c.max_temp;
            if (m > 83) {
                lines.push_back(c.name + " is at " + std::to_string(m) + " C without a game running, which is high");
                hot = true;
            } else {
                lines.push_back(c.name + " is at " + std::to_string(m) + " C at rest");
            }
            rest = true;
        }
    }
    // Severity 0 is fine, 1 asks the user to look and 2 is information only. The numbers are not
    // ranked by size, so they must not be combined with max.
    int severity = hot ? 1 : 0;
    if (s.cpu_max) {
        float o = *s.cpu_max;
        std::string_view verdict = o < 85 ? "fine" : o < 95 ? "warm, but within what processors are designed for" : "very hot";
        // An exact comparison works because both extremes are copies of readings from the same
        // sensor. Fewer than 15 readings are too few to call a steady value suspicious.
        bool fixed = s.total >= 15 && s.cpu_min && *s.cpu_min == o;
        lines.push_back("Motherboard sensor up to " + whole(o) + " C: " + std::string(verdict) +
                        std::string(fixed ? sensor_note : std::string_view()));
        // A hot card has already decided on 1, and a cooler processor must not lower that.
        // Otherwise a sensor at 90 gives 2 and one at 95 gives 1.
        if (!hot) severity = o < 85 ? 0 : o < 95 ? 2 : 1;
    }
    diag::Check row;
    row.id = "temps";
    row.name = "Temperatures";
    row.why = temps_why;
    row.open = std::nullopt;
    // Also the result for an empty list of readings, since no sentence can then be made.
    if (lines.empty()) {
        row.state = diag::CheckState::info;
        row.found = std::string(no_sensor_found);
        row.fix = std::string(no_sensor_fix);
        return row;
    }
    row.found = join(lines);
    // A card seen only at rest keeps the row at information, because its temperature under load is
    // still unknown.
    row.state = severity == 1 ? diag::CheckState::look
                : severity == 2 ? diag::CheckState::info
                : rest          ? diag::CheckState::info
                                : diag::CheckState::ok;
    row.fix = std::string(severity == 1 ? hot_fix : rest ? rest_fix : std::string_view());
    if (std::any_of(s.cards.begin(), s.cards.end(), [](const Card& c) { return !c.had_reading; })) {
        if (!row.fix.empty()) row.fix += ' ';
        row.fix += other_card_note;
    }
    return row;
}

std::optional<diag::Check> throttle_row(const Summary& s) {
    bool card_heat = std::any_of(s.cards.begin(), s.cards.end(), [](const Card& c) { return c.too_hot > 0; });
    // Without a slow-down there is no row at all. Past this line, no card heat means that
    // held_back is above zero.
    if (!card_heat && s.held_back == 0) return std::nullopt;
    std::vector<std::string> lines;
    for (auto& c : s.cards)
        if (c.too_hot)
            lines.push_back(c.name + " slowed down from heat in " + std::to_string(c.too_hot) + " of " +
                            std::to_string(s.total) + " readings");
    if (s.held_back) {
        std::string limit = s.lowest_limit ? ", at times held to " + std::to_string(*s.lowest_limit) + "% of its speed" : "";
        lines.push_back("The processor was held back in " + std::to_string(s.held_back) + " of " + std::to_string(s.total) +
                        " readings" + limit);
    }
    // With no processor temperature cpu_hot is false, so a held-back processor is then put down to
    // power.
    bool cpu_hot = s.cpu_max && *s.cpu_max >= 90;
    // For example, 3 held-back readings with a highest temperature of 72 point to power, while 92
    // points to heat. If a card was too hot as well, both fixes are given.
    bool power_cause = s.held_back > 0 && !cpu_hot;
    diag::Check row;
    row.id = "throttle";
    row.name = "Slowing down when hot";
    row.state = diag::CheckState::look;
    row.found = join(lines);
    row.why = throttle_why;
    if (card_heat)
        row.fix = power_cause ? std::string(heat_fix) + " " + std::string(power_fix) : std::string(heat_fix);
    else
        row.fix = std::string(cpu_hot ? heat_fix : power_fix);
    row.open = power_cause ? std::optional<std::string_view>("power") : std::nullopt;
    return row;
}

}  // namespace

std::vector<diag::Check> checks(const std::vector<Sample>& readings) {
    auto s = summarise(readings);
    std::vector<diag::Check> rows{temps_row(s)};
    if (auto t = throttle_row(s)) rows.push_back(std::move(*t));
    return rows;
}

std::vector<Sample> recent_readings() {
    // The result is dropped because the reading is taken from the history below. Should the
    // history still be empty, checks reports that no sensor was found.
    if (history().empty()) (void)sample();
    return history().copy();
}

}  // namespace mon
