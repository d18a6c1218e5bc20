#include <chrono>
#include <cmath>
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

// The sun flies onto the main window's rectangle, answers, holds and fades.
void hand_over(os::LayeredWindow& win, Ready msg, const Geometry& g, float t, Clock& clock, Summary& out) {
    out.handover_t = t;
    auto ov = overlay(msg.x, msg.y, msg.w, msg.h);
    Circle start;
    Target target;
    std::optional<draw::Pixmap> surface;
    std::optional<Morph> morph;
    if (ov) {
        start = {float(g.cx) - (msg.x - ov->m), float(g.cy) - (msg.y - ov->m),
                 g.u * (1 + 0.018f * std::sin((t - 1.3f) * 3.2f))};
        target = {ov->m, ov->m, msg.w, msg.h};
        surface = draw::Pixmap::make(ov->w, ov->h);
        if (surface) morph = Morph::make(ov->w, ov->h, start, target);
    }
    if (!morph || !win.resize(ov->w, ov->h)) {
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
        if (a < 1) {
            morph->draw(*surface, a, e);
            blit(*surface, win.pixels());
        } else if (!sent) {
            morph->draw(*surface, 1, e);  // this last frame stays in the bitmap
            blit(*surface, win.pixels());
        }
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
    bool first = true;
    for (;;) {
        os::LayeredWindow::pump();
        float t = float(clock.now() - t0);
        // the newest message wins; an older one's reply end is dropped, which ends its wait
        while (auto m = rx.try_recv()) pending = std::move(m);
        if (pending && t >= 1.3f) {
            hand_over(*win, std::move(*pending), g, t, clock, out);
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
