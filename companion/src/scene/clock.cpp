/*
 * Draws the chosen clock face into a composition buffer and makes the text some faces show.
 * draw_clock picks a branch by the clk setting and works out positions in cover pixels, shifted by
 * the drift. Text-only faces go straight to Scene::text; the flip and orb faces first draw shapes
 * through a Canvas, then their text. That Canvas lives in its own block, because its destructor
 * finishes the drawing and Scene::text then writes to the same buffer. words and flip_digits turn
 * the time into what the "wrd" and "flip" faces show.
 */
#include "companion/src/scene/clock.h"

#include <cmath>
#include <numbers>

#include "companion/src/scene/canvas.h"
#include "lib/draw/raster.h"

namespace scene {

namespace {

constexpr std::string_view hour_words[12] = {"twelve", "one", "two",   "three", "four",   "five",
                                             "six",    "seven", "eight", "nine", "ten", "eleven"};
// The empty first entry isn't reached: words returns "o'clock" for slot 0.
constexpr std::string_view minute_phrases[12] = {"",         "five past",      "ten past", "quarter past",
                                                 "twenty past", "twenty-five past", "half past", "twenty-five to",
                                                 "twenty to", "quarter to",     "ten to",   "five to"};

// One flip card's outline: a rectangle with corners of radius cr drawn as cubic quarter curves.
draw::Path card(double l, double t, double cw, double ch, double cr) {
    // h is the handle's distance from the corner: 1 - 0.5523, the usual cubic approximation of a
    // quarter circle.
    double r = l + cw, b = t + ch, h = 0.4477 * cr;
    draw::Path p;
    p.move_to(l + cr, t)
        .line_to(r - cr, t)
        .cubic_to(r - h, t, r, t + h, r, t + cr)
        .line_to(r, b - cr)
        .cubic_to(r, b - h, r - h, b, r - cr, b)
        .line_to(l + cr, b)
        .cubic_to(l + h, b, l, b - h, l, b - cr)
        .line_to(l, t + cr)
        .cubic_to(l, t + h, l + h, t, l + cr, t)
        .close();
    return p;
}

draw::Stop stop(double pos, Rgb c) { return {pos, Canvas::colour(c)}; }

}  // namespace

std::string words(Clock c) {
    float slot_f = std::round(float(c.minute) / 5.0f);
    std::uint32_t slot = std::uint32_t(slot_f) % 12;
    // The hour moves on from minute 33, where the slot turns from 6 (half past) to 7 (twenty-five
    // to), so phrase and hour change together. 23:58 has slot 0 and hour 24 mod 12 = 0: "twelve
    // o'clock".
    std::uint32_t hour = ((c.minute > 32 ? c.hour + 1 : c.hour)) % 12;
    if (slot == 0) return std::string(hour_words[hour]) + " o'clock";
    return std::string(minute_phrases[slot]) + " " + std::string(hour_words[hour]);
}

std::array<char, 4> flip_digits(Clock c, bool h24) {
    // The remainders keep each number to two digits, so the characters stay within '0' to '9'.
    std::uint32_t h = shown_hour(c.hour, h24) % 100, m = c.minute % 100;
    return {char('0' + h / 10), char('0' + h % 10), char('0' + m / 10), char('0' + m % 10)};
}

void draw_clock(Scene& s, Target out, const Rect& r, Drift d, Clock c) {
    // every position in cover pixels (double), so each rectangle of a paint draws the same face
    const std::string& clk = s.settings.clk;
    double W = s.W, H = s.H, u = unit(s.W);
    double X = W / 2 + d.dx, Y = 0.09 * H + d.dy;
    Rgb tc = s.text_colour();
    bool bright = s.bright();
    std::string time = time_text(c, s.settings.h24);
    float uf = unit(s.W);

    if (clk == "min") {
        s.text(out, r, figtree, time, 11 * uf, X, Y, tc, 1, -0.33f * uf);
    } else if (clk == "pix") {
        s.text(out, r, pixelify, time, 12 * uf, X, Y, bright ? tc : Rgb{255, 171, 92}, 1, 0);
    } else if (clk == "wrd") {
        s.text(out, r, gabarito_medium, words(c), 4.6f * uf, X, Y + 0.46 * u, tc, 1, 0);
    } else if (clk == "flip") {
        auto digits = flip_digits(c, s.settings.h24);
        double cw = 7.4 * u, ch = 11.6 * u, cr = 1.4 * u;
        double lefts[4];
        // Four cards, three gaps of u and 1.6 u more in the middle make 34.2 u, centred on X. The
        // left edges fall at -17.1, -8.7, 1.3 and 9.7 u from it.
        double l = X - (4 * cw + 4.6 * u) / 2;
        for (int i = 0; i < 4; ++i) {
            lefts[i] = l;
            l += cw + u + (i == 1 ? 1.6 * u : 0);
        }
        {
            Canvas cv(out, r.x, r.y);
            if (auto* pm = cv.pixmap()) {
                for (double left : lefts) {
                    // Pairs of stops 0.0001 apart make sharp edges, giving a dark band across the
                    // middle of the card. The list is rebuilt per card because it is moved into
                    // the paint.
                    std::vector<draw::Stop> stops = {stop(0, {59, 50, 48}),     stop(0.49, {59, 50, 48}),
                                                     stop(0.4901, {12, 9, 8}),  stop(0.51, {12, 9, 8}),
                                                     stop(0.5101, {42, 34, 32}), stop(1, {42, 34, 32})};
                    auto paint = draw::Paint::linear({left, Y}, {left, Y + ch}, std::move(stops));
                    draw::fill(*pm, card(left, Y, cw, ch, cr), paint, cv.at());
                }
            }
        }
        for (int i = 0; i < 4; ++i)
            s.text(out, r, gabarito_semibold, std::string(1, digits[std::size_t(i)]), 9.4f * uf, lefts[i] + cw / 2,
                   Y + 1.1 * u, {255, 241, 220}, 1, 0);
    } else if (clk == "orb") {
        double k = 0.43 * u, cx = W / 2 + d.dx, cy = H / 2 + d.dy;
        double a = (double(c.minute) + double(c.second) / 60) / 60 * 2 * std::numbers::pi;
        // Sine for x and minus cosine for y put angle 0 at twelve o'clock and turn clockwise, as y
        // grows downward.
        auto at = [&](double angle, double dist) { return draw::Point{cx + dist * k * std::sin(angle), cy - dist * k * std::cos(angle)}; };
        {
            Canvas cv(out, r.x, r.y);
            if (auto* pm = cv.pixmap()) {
                auto t = cv.at();
                draw::Path outer, inner;
                outer.circle(cx, cy, 44 * k);
                inner.circle(cx, cy, 35 * k);
                draw::stroke(*pm, outer, Canvas::paint(tc, 40.0f / 255), 1.6 * k, t);
                draw::stroke(*pm, inner, Canvas::paint(tc, 22.0f / 255), 0.8 * k, t);
                // the minute arc: a polyline along the outer ring from twelve o'clock, with round ends
                int n = int(40 * a);
                // About 40 segments per radian: 125 at half past. The floor of 2 keeps the
                // division below defined when a is 0.
                if (n < 3) n = 2;
                draw::Path arc;
                for (int j = 0; j <= n; ++j) {
                    auto p = at(double(j) * a / n, 44);
                    if (j == 0) arc.move_to(p.x, p.y);
                    else arc.line_to(p.x, p.y);
                }
                auto arc_paint = Canvas::paint({249, 161, 87});
                if (a > 0) {
                    draw::stroke(*pm, arc, arc_paint, 1.8 * k, t);
                    for (auto p : {at(0, 44), at(a, 44)}) {
                        draw::Path cap;
                        cap.circle(p.x, p.y, 0.9 * k);
                        draw::fill(*pm, cap, arc_paint, t);
                    }
                }
                struct Dot {
                    double angle, dist, radius;
                    Rgb colour;
                };
                // The hour dot creeps with the minutes: 3:30 is 3.5 / 12 of a turn, 105 degrees.
                // Later dots cover earlier ones where they meet.
                const Dot dots[] = {
                    {a, 44, 3.1, {255, 194, 124}},
                    {(double(c.hour % 12) + double(c.minute) / 60) / 12 * 2 * std::numbers::pi, 35, 4.2, {242, 133, 58}},
                    {double(c.second) / 60 * 2 * std::numbers::pi, 44, 1, tc},
                };
                for (auto& dot : dots) {
                    auto p = at(dot.angle, dot.dist);
                    draw::Path circle;
                    circle.circle(p.x, p.y, dot.radius * k);
                    draw::fill(*pm, circle, Canvas::paint(dot.colour), t);
                }
            }
        }
        s.text(out, r, figtree, time, float(8 * k), cx, cy + 19.2 * k, tc, 1, 0);
    }
}

}  // namespace scene
