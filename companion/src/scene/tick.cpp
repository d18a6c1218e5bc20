/*
 * Advances one cover by one tick and gathers what must reach the screen in a Plan. tick() either
 * paints a due animated background with its sharp pieces or lists the clock and sprite areas that
 * changed; after either, it moves the logo and its ripple, once start_motion has set them up.
 * Stage carries what earlier ticks showed, so that the place something leaves is repainted along
 * with its new one.
 */
#include "companion/src/scene/tick.h"

#include <cmath>
#include <cstring>

namespace scene {

namespace {

void invalidate(Plan& p, const Scene& s, const Rect& r) {
    if (auto c = clip(r, s.W, s.H)) p.invalid.push_back(*c);
}

void move_logo(Scene& s, Stage& st, float dt, Plan& p) {
    Motion& m = *st.motion;
    std::optional<Rect> old = s.logo ? std::optional(s.logo->rect()) : std::nullopt;
    auto step = m.bounce.step(dt, s.settings.spd, float(s.W), float(s.H), m.w, m.h);
    if (step.event != Bounce::nothing) color(s, m);
    if (s.logo) {
        s.logo->x = logo_left(s, m);
        s.logo->y = logo_top(s, m);
        Rect now = s.logo->rect();
        if (!old) invalidate(p, s, now);
        else if (step.event != Bounce::nothing || !(*old == now)) invalidate(p, s, unite(*old, now));
    }
    if (step.event == Bounce::edge || step.event == Bounce::corner) {
        // A hit during a ripple starts the new one elsewhere, so the old one's area must be
        // repainted before it is forgotten.
        if (st.ripple_rect) invalidate(p, s, *st.ripple_rect);
        st.ripple_rect.reset();
        st.ripple_time = 0;
        s.ripple.cx = step.px;
        s.ripple.cy = step.py;
        const Rgb* table = m.bounce.ball ? ball_colours : icon_colours;
        s.ripple.colour = table[m.bounce.hits % 8];
        s.ripple.kind = step.event == Bounce::edge ? RippleKind::edge : RippleKind::corner;
        s.ripple_progress = 0;
    }
    if (s.ripple.kind != RippleKind::none) {
        bool corner = s.ripple.kind == RippleKind::corner;
        st.ripple_time += dt;
        // After 0.26 s an edge ripple stands at 0.5 and a corner ripple at 0.2; progress stops at
        // 1.
        s.ripple_progress = std::min(st.ripple_time / (corner ? 1.3f : 0.52f), 1.0f);
        Rect area = ripple_area(s.ripple.cx, s.ripple.cy, ripple_reach(s.W, corner));
        invalidate(p, s, area);
        st.ripple_rect = area;
        // Ended only after the area was invalidated, so the place the ripple leaves is repainted
        // once more.
        if (s.ripple_progress >= 1) s.ripple.kind = RippleKind::none;
    }
}

// The rectangles (strip pixels of one frame) where frames a and b of the strip differ: runs of
// differing rows, each as wide as its differing columns; one rectangle over all when they are many.
std::vector<Rect> differ(const Picture& strip, int a, int b) {
    // The strip stacks 14 frames from top to bottom, so row y of frame a is row a * fh + y of the
    // image.
    std::size_t fh = strip.height / 14, w = strip.width;
    std::vector<Rect> runs;
    for (std::size_t y = 0; y < fh; ++y) {
        const std::uint8_t* ra = strip.pixels.data() + ((std::size_t(a) * fh + y) * w) * 4;
        const std::uint8_t* rb = strip.pixels.data() + ((std::size_t(b) * fh + y) * w) * 4;
        std::size_t x0 = w, x1 = 0;
        for (std::size_t x = 0; x < w; ++x)
            if (std::memcmp(ra + x * 4, rb + x * 4, 4) != 0) {
                x0 = std::min(x0, x);
                x1 = x + 1;
            }
        if (x0 >= x1) continue;
        // A run whose last row is 4 has its bottom at 5: row 7 still joins it, row 8 starts
        // another.
        Rect row{std::int32_t(x0), std::int32_t(y), std::int32_t(x1 - x0), 1};
        // rows close together join one run
        if (!runs.empty() && row.y - runs.back().bottom() <= 2) runs.back() = unite(runs.back(), row);
        else runs.push_back(row);
    }
    if (runs.size() > 6) {
        Rect all = runs.front();
        for (auto& r : runs) all = unite(all, r);
        runs = {all};
    }
    return runs;
}

// Keeps the result for each ordered pair, so its frames are compared once per stage. The returned
// reference may dangle after a later call that adds a pair.
const std::vector<Rect>& diffs(Stage& st, const Picture& strip, int a, int b) {
    for (auto& [key, rects] : st.frame_diffs)
        if (key == std::pair(a, b)) return rects;
    st.frame_diffs.push_back({{a, b}, differ(strip, a, b)});
    return st.frame_diffs.back().second;
}

SpriteShown sprite_state(Scene& s, double T) {
    SpriteShown now{Scene::sprite_frame(T), drift_slot(T), {}};
    auto letters = s.letters(T);
    for (int i = 0; i < 3; ++i) {
        auto& l = letters[std::size_t(i)];
        // a letter too faint to blend anything changes no pixel
        if (l.alpha * 255 > 0.003f * 255) now.letters[i] = text_box(s.fonts, s.glyphs, pixelify, "z", l.size, l.x, l.top, 0);
    }
    return now;
}

void sprite_changes(Scene& s, Stage& st, double T, Plan& p) {
    Rect area = sprite_area(s.W, s.H);
    SpriteShown now = sprite_state(s, T);
    if (!st.shown || st.shown->slot != now.slot || !s.sprite) {
        invalidate(p, s, area);
        st.shown = now;
        return;
    }
    auto within = [&](const Rect& r) {
        if (auto c = intersect(r, area)) invalidate(p, s, *c);
    };
    // Old and new box together, so a letter that moved or faded is also wiped from its former
    // place.
    for (int i = 0; i < 3; ++i) within(unite(st.shown->letters[i], now.letters[i]));
    if (now.frame != st.shown->frame) {
        const Picture& strip = *s.sprite;
        Rect place = s.sprite_rect(T);
        double kx = double(place.w) / double(strip.width), ky = double(place.h) / double(strip.height / 14);
        // At kx = 4 a difference at d.x = 10, 5 wide, covers 40 to 60 from the sprite's left edge;
        // the rectangle runs from 35 to 66.
        for (const Rect& d : diffs(st, strip, st.shown->frame, now.frame)) {
            // one strip pixel more on every side: the LED drawing samples between neighbours
            Rect r{sat(place.x + std::floor((d.x - 1) * kx) - 1), sat(place.y + std::floor((d.y - 1) * ky) - 1),
                   sat(std::ceil((d.w + 2) * kx) + 3), sat(std::ceil((d.h + 2) * ky) + 3)};
            within(r);
        }
    }
    // Replaced last, because the comparisons above need the previous state.
    st.shown = now;
}

}  // namespace

Plan tick(Scene& s, Stage& st, const Tick& t) {
    Plan p;
    // A stall moves the logo by at most 0.1 s, and a dt that is not finite counts as 0.
    float dt = std::clamp(std::isfinite(t.dt) ? t.dt : 0.0f, 0.0f, 0.1f);
    if (s.animated() && t.bg_due) {
        s.paint_bg(float(0.13 * t.T + 4));
        p.background = s.bg_small();
        for (const Rect& r : s.sharp())
            for (const Rect& band : paint_bands(r, s.W, s.H))
                p.sharp.push_back({band, s.render(band, t.T, t.now)});
        if (s.has_sprite_mid()) st.shown = sprite_state(s, t.T);  // the whole sprite area drawn afresh
    } else {
        // Seconds matter to the "orb" clock only; other clocks are repainted when the minute or
        // the slot changes.
        bool clock_changed = t.slot_changed || t.now.minute != t.last.minute ||
                             (s.settings.clk == "orb" && t.now.second != t.last.second);
        if (clock_changed)
            if (auto r = s.clock_rect()) invalidate(p, s, *r);
        // An animated cover gets its sprite from the background branch, so it is left out here
        // even when no background is due.
        if (t.sprite_due && !s.animated() && s.has_sprite_mid()) sprite_changes(s, st, t.T, p);
    }
    st.T = t.T;
    if (st.motion) move_logo(s, st, dt, p);
    return p;
}

void start_motion(Scene& s, Stage& st) {
    if (s.settings.mid != "dvd") return;
    st.motion = start_logo(s);
}

// At t = 0.7 e is 0.2 and the result 0.5; at 5.8 it is 0.5 again on the way out. Before 0.5 s the
// ramp is negative and the clamp holds it at 0. Coarse steps let set_hint skip repaints between
// them.
float hint_opacity(float t) {
    float e = t - 0.5f;
    float g = e < 0.4f ? e / 0.4f : e < 5 ? 1.0f : 1 - (e - 5) / 0.6f;
    return std::round(std::clamp(g, 0.0f, 1.0f) * 8) / 8;
}

std::optional<Rect> set_hint(Scene& s, float opacity) {
    if (s.hint == opacity) return std::nullopt;
    s.hint = opacity;
    return clip(hint_area(s.W, s.H), s.W, s.H);
}

std::vector<Rect> paint_bands(const Rect& paint, std::int32_t W, std::int32_t H) {
    std::vector<Rect> out;
    // bands wholly above the cover are skipped without walking them
    std::int64_t first = paint.y < 0 ? paint.y + (-std::int64_t(paint.y)) / 256 * 256 : paint.y;
    // For paint.y = -1000 the walk starts at -232, and that band is clipped to rows 0 to 23 at
    // most. The 64-bit top keeps top + 256 from overflowing near the int32 limit.
    for (std::int64_t top = first; top < paint.bottom() && top < H; top += 256) {
        std::int64_t bottom = std::min(top + 256, paint.bottom());
        std::int64_t x0 = std::max<std::int64_t>(paint.x, 0), x1 = std::min<std::int64_t>(W, paint.right());
        std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min<std::int64_t>(H, bottom);
        if (x1 > x0 && y1 > y0)
            out.push_back({std::int32_t(x0), std::int32_t(y0), std::int32_t(x1 - x0), std::int32_t(y1 - y0)});
    }
    return out;
}

}  // namespace scene
