#include <chrono>
#include <cmath>
#include <future>
#include <new>
#include <system_error>
#include <thread>

#include "app/src/core/fatal.h"
#include "app/src/core/show.h"
#include "app/src/opening/opening.h"
#include "app/src/opening/scene.h"
#include "platform/os/layered.h"

namespace opening {

namespace {

class Steady final : public Clock {
public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sleep(double s) override { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
};

// Paced by the compositor; 15 ms steps when it cannot.
void next_frame(Clock& clock) {
    if (!os::wait_composition()) clock.sleep(0.015);
}

void present(os::LayeredWindow& win, const draw::Pixmap& surface, std::int32_t x, std::int32_t y,
             std::uint8_t alpha, Summary& out) {
    blit(surface, win.pixels());
    ++out.frames;
    if (!win.update(x, y, alpha)) ++out.failed_updates;
}

// The part of the overlay on the work area, in the overlay's own pixels (nothing: no work area known).
std::optional<draw::Box> on_screen(const Overlay& ov, const os::Rect& work) {
    if (work.right <= work.left || work.bottom <= work.top) return std::nullopt;
    std::int64_t x0 = std::max<std::int64_t>(work.left, ov.x), y0 = std::max<std::int64_t>(work.top, ov.y);
    std::int64_t x1 = std::min<std::int64_t>(work.right, std::int64_t(ov.x) + ov.w);
    std::int64_t y1 = std::min<std::int64_t>(work.bottom, std::int64_t(ov.y) + ov.h);
    if (x1 <= x0 || y1 <= y0) return draw::Box{};
    return draw::Box{int(x0 - ov.x), int(y0 - ov.y), int(x1 - x0), int(y1 - y0)};
}

// The hand-over's paint for one `ready`, made on a thread of its own while the intro plays (at 4K it
// takes longer than a few frames), or here when no thread can be had.
struct Prepared {
    float x = 0, y = 0, w = 0, h = 0;  // the rectangle it was made for
    std::optional<Overlay> ov;
    std::future<std::optional<Morph>> morph;
};

Prepared prepare(const Ready& msg, const os::Rect& work, float sun_radius) {
    Prepared p{msg.x, msg.y, msg.w, msg.h, overlay(msg.x, msg.y, msg.w, msg.h), {}};
    if (!p.ov) return p;
    auto ov = *p.ov;
    auto clip = on_screen(ov, work);
    Target target{ov.m, ov.m, msg.w, msg.h};
    auto make = [ov, clip, target, sun_radius] { return Morph::make(ov.w, ov.h, target, clip, sun_radius); };
    try {
        p.morph = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
        std::promise<std::optional<Morph>> done;
        done.set_value(make());
        p.morph = done.get_future();
    }
    return p;
}

// The sun flies onto the main window's rectangle, answers, holds and fades.
void hand_over(os::LayeredWindow& win, Ready msg, Prepared prep, const Geometry& g, float t, Clock& clock,
               Summary& out) {
    out.handover_t = t;
    auto ov = prep.ov;
    std::optional<Morph> morph;
    Circle start;
    if (ov && prep.morph.valid()) {
        start = {float(g.cx) - (msg.x - ov->m), float(g.cy) - (msg.y - ov->m),
                 g.u * (1 + 0.018f * std::sin((t - 1.3f) * 3.2f))};
        try {
            morph = prep.morph.get();
        } catch (const std::bad_alloc&) {  // the paint's memory could not be had: answered at once below
        }
    }
    // the new bitmap starts transparent; the morph draws straight into it
    std::optional<draw::Pixmap> surface;
    if (morph && win.resize(ov->w, ov->h)) surface = draw::Pixmap::wrap(win.pixels(), ov->w, ov->h);
    if (!surface) {
        msg.reply.send();
        out.end = Summary::End::no_overlay;
        return;
    }
    double e0 = clock.now();
    bool sent = false;
    for (;;) {
        os::LayeredWindow::pump();
        float e = float(clock.now() - e0);
        float a = morph_progress(e);
        if (a < 1 || !sent) morph->draw(*surface, a, e, start);  // the last frame stays in the bitmap
        std::uint8_t alpha = a < 1 ? 255 : handover_alpha(e);
        ++out.frames;
        if (!win.update(ov->x, ov->y, alpha)) ++out.failed_updates;
        if (a >= 1 && !sent) {
            msg.reply.send();  // `ready` shows and focuses the main window now
            sent = true;
            out.reply_e = e;
        }
        if (alpha == 0) break;
        next_frame(clock);
    }
    out.end = Summary::End::handed_over;
}

}  // namespace

Clock& steady_clock() {
    static Steady c;
    return c;
}

Summary run(Receiver rx) { return run(std::move(rx), steady_clock(), [] { return core::show_main(); }); }

Summary run(Receiver rx, Clock& clock, const std::function<bool()>& show_main) {
    Summary out;
    os::Rect work{};
    if (auto w = os::work_area()) work = *w;
    auto g = geometry(os::system_dpi(), work);
    auto win = os::LayeredWindow::open(g.side, g.side);
    // without the window or its bitmap there is nothing to draw into: `ready` or the set-up's
    // fallback shows the main window
    if (!win) return out;
    shapes();
    auto surface = draw::Pixmap::make(g.side, g.side);
    if (!surface) return out;

    double t0 = clock.now();
    std::optional<Ready> pending;
    std::optional<Prepared> prep;
    bool first = true;
    for (;;) {
        os::LayeredWindow::pump();
        float t = float(clock.now() - t0);
        // the newest message wins; an older one's reply end is dropped, which ends its wait
        while (auto m = rx.try_recv()) pending = std::move(m);
        if (pending && (!prep || prep->x != pending->x || prep->y != pending->y || prep->w != pending->w ||
                        prep->h != pending->h))
            prep = prepare(*pending, work, g.u * 1.018f);  // the sun's largest breath
        if (pending && t >= 1.3f) {
            hand_over(*win, std::move(*pending), std::move(*prep), g, t, clock, out);
            return out;  // the window goes first, then the receiving end
        }
        if (t > 12) {
            show_main();
            out.end = Summary::End::gave_up;
            return out;
        }
        draw_frame(*surface, t, g);
        present(*win, *surface, g.x, g.y, 255, out);
        if (first) {
            win->show();
            first = false;
        }
        next_frame(clock);
    }
}

void start() {
    auto [tx, rx] = channel();
    if (!SENDER.fill(std::move(tx))) return;  // started already: one animation per process
    try {
        std::thread([rx = std::move(rx)]() mutable { run(std::move(rx)); }).detach();
    } catch (const std::system_error& e) {
        core::fatal(std::string("the opening animation could not start: ") + e.what());
    }
}

}  // namespace opening
