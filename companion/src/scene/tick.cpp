#include "companion/src/scene/tick.h"

#include <cmath>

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
        s.ripple_progress = std::min(st.ripple_time / (corner ? 1.3f : 0.52f), 1.0f);
        Rect area = ripple_area(s.ripple.cx, s.ripple.cy, ripple_reach(s.W, corner));
        invalidate(p, s, area);
        st.ripple_rect = area;
        if (s.ripple_progress >= 1) s.ripple.kind = RippleKind::none;
    }
}

}  // namespace

Plan tick(Scene& s, Stage& st, const Tick& t) {
    Plan p;
    float dt = std::clamp(std::isfinite(t.dt) ? t.dt : 0.0f, 0.0f, 0.1f);
    if (s.animated() && t.bg_due) {
        s.paint_bg(float(0.13 * t.T + 4));
        p.background = s.bg_small();
        for (const Rect& r : s.sharp())
            for (const Rect& band : paint_bands(r, s.W, s.H))
                p.sharp.push_back({band, s.render(band, t.T, t.now)});
    } else {
        bool clock_changed = t.slot_changed || t.now.minute != t.last.minute ||
                             (s.settings.clk == "orb" && t.now.second != t.last.second);
        if (clock_changed)
            if (auto r = s.clock_rect()) invalidate(p, s, *r);
        if (t.sprite_due && !s.animated() && s.has_sprite_mid()) invalidate(p, s, sprite_area(s.W, s.H));
    }
    if (st.motion) move_logo(s, st, dt, p);
    return p;
}

void start_motion(Scene& s, Stage& st) {
    if (s.settings.mid != "dvd") return;
    st.motion = start_logo(s);
}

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
