#include "companion/src/narvo/app.h"

#include <algorithm>
#include <thread>

#include "companion/src/narvo/front.h"
#include "companion/src/narvo/pace.h"
#include "companion/src/narvo/start.h"
#include "companion/src/scene/pictures.h"
#include "lib/config/covered.h"
#include "lib/config/screens.h"
#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/foreground.h"
#include "platform/os/frame.h"
#include "platform/os/hotkey.h"
#include "platform/os/mutex.h"
#include "platform/os/paint.h"
#include "platform/os/priority.h"
#include "platform/os/programs.h"

namespace win {

namespace {

namespace fs = std::filesystem;

// The thread's state cell: absent before start-up has filled it and after the main window is gone.
// A handler borrows it for its own duration, to change it (borrow) or to read it (look: a paint, which
// only fills glyph caches); one that finds it absent or borrowed does nothing. Window calls that send
// messages back (destroy, show, the tray menu) are made with the state given back.
struct Cell {
    std::optional<App> app;
    bool busy = false;  // borrowed to change it
    int readers = 0;    // borrowed to read it (a paint)
};
thread_local Cell APP;

template <class F>
bool borrow(F&& fn) {
    Cell& c = APP;
    if (!c.app || c.busy || c.readers) return false;
    c.busy = true;
    struct Back {
        Cell& c;
        ~Back() { c.busy = false; }
    } back{c};
    fn(*c.app);
    return true;
}

template <class F>
bool look(F&& fn) {
    Cell& c = APP;
    if (!c.app || c.busy) return false;
    ++c.readers;
    struct Back {
        Cell& c;
        ~Back() { --c.readers; }
    } back{c};
    fn(*c.app);
    return true;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

os::wnd::Area area(const scene::Rect& r) { return {r.x, r.y, r.w, r.h}; }
scene::Rect rect(const os::wnd::Area& a) { return {a.x, a.y, a.w, a.h}; }

void post_main(Handle main, std::uint32_t msg) { (void)os::window::post(main, msg, 0, 0); }

// A copy already runs (or is starting): hand it the message. The first copy takes the mutex before it
// makes its window, so a copy still starting is waited for while it holds the mutex, at most 2 s.
void hand_over(std::uint32_t message) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
        if (auto w = os::window::find(MAIN_CLASS)) {
            (void)os::window::post(*w, message, 0, 0);
            return;
        }
        if (!os::mutex_exists(MUTEX) || std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void tray_menu() {
    Handle main = 0;
    bool hotkey = false;
    if (!borrow([&](App& a) {
            main = a.main_window;
            hotkey = a.hotkey;
        }))
        return;
    // the menu's modal loop dispatches the frame ticks meanwhile: the state is not held across it
    auto chosen = os::tray::menu(main, menu_items(hotkey, korvelin().has_value()));
    if (chosen == 1) post_main(main, os::window::msg_close);
    if (chosen == 2) (void)open_app();
}

// The animated background of a tick: the stretched quarter-size picture with the sharp pieces over it.
void draw_plan(Handle w, const scene::Plan& plan) {
    if (plan.background) {
        std::vector<os::wnd::Area> keep_out;
        std::vector<os::wnd::Piece> pieces;
        for (auto& p : plan.sharp) {
            keep_out.push_back(area(p.rect));
            pieces.push_back({area(p.rect), p.pixels});
        }
        os::wnd::draw(w, plan.background->pixels, plan.background->w, plan.background->h, keep_out, pieces);
    }
    for (auto& r : plan.invalid) os::wnd::invalidate(w, area(r));
}

void frame_tick() {
    borrow([](App& a) {
        auto now = os::wnd::now();
        double T = seconds(now - a.started);
        float t = float(seconds(now - a.built));
        float dt = now > a.last_tick ? float(seconds(now - a.last_tick)) : 0.0f;
        a.last_tick = now;

        if (a.try_mode && t > a.try_secs) {
            post_main(a.main_window, os::window::msg_close);
            return;
        }
        if (!a.faded) {
            auto alpha = fade_alpha(t);
            for (auto& c : a.covers) (void)os::wnd::set_alpha(c.window, alpha);
            if (!faded_in(t)) return;
            a.faded = true;
            for (auto& c : a.covers) {
                // an ordinary topmost window from now on, painted only where it changes
                os::wnd::set_ex_style(c.window, os::wnd::ex_style(c.window) & ~os::wnd::ex_layered);
                os::wnd::invalidate(c.window);
                scene::start_motion(c.scene, c.stage);
            }
            retime(a);
        }
        if (!a.intro_done) {
            float opacity = scene::hint_opacity(t);
            for (auto& c : a.covers)
                if (auto r = scene::set_hint(c.scene, opacity)) os::wnd::invalidate(c.window, area(*r));
            if (t - 0.5f > 5.8f) {
                a.intro_done = true;
                retime(a);
            }
        }
        auto local = os::local_time();
        scene::Clock clock{local.hour, local.minute, local.second};
        std::uint64_t slot = scene::drift_slot(T);
        std::uint64_t before = std::exchange(a.slot, slot);
        bool bg_due = T >= a.next_bg;
        if (bg_due) {
            double step = 1;
            for (auto& c : a.covers) step = std::min(step, c.scene.settings.bg == "rgb" ? 0.11 : 0.25);
            a.next_bg = T + step;
        }
        if (T >= a.next_front) {
            a.next_front = T + 1;  // the foreground is looked at once a second even without events
            post_main(a.main_window, WM_FRONT);
        }
        bool sprite_due = T >= a.next_sprite;
        if (sprite_due) a.next_sprite = T + 0.11;
        scene::Tick tick{T, std::min(dt, 0.1f), clock, {a.hour, a.minute, a.second}, slot != before, bg_due, sprite_due};
        for (auto& c : a.covers) {
            if (c.hidden) continue;
            draw_plan(c.window, scene::tick(c.scene, c.stage, tick));
        }
        a.hour = clock.hour;
        a.minute = clock.minute;
        a.second = clock.second;
    });
}

void on_destroy() {
    std::vector<Cover> covers;
    if (borrow([&](App& a) { covers = std::move(a.covers); })) APP.app.reset();
    for (auto& c : covers) (void)os::wnd::destroy(c.window);
    covers.clear();
    os::wnd::post_quit(0);
}

void paint(Handle w) {
    bool painted = false;
    look([&](App& a) {
        auto c = std::find_if(a.covers.begin(), a.covers.end(), [&](const Cover& c) { return c.window == w; });
        if (c == a.covers.end()) return;
        auto& s = c->scene;  // rendering fills its glyph cache, nothing else
        scene::Clock clock{a.hour, a.minute, a.second};
        os::wnd::Paint p(w);
        for (auto& r : p.areas())
            for (auto& band : scene::paint_bands(rect(r), s.W, s.H)) p.blit(area(band), s.render(band, c->stage.T, clock));
        painted = true;
    });
    if (!painted) (void)os::wnd::default_proc(w, os::wnd::msg_paint, 0, 0);
}

void wake(Handle w) {
    os::wnd::hide(w);
    std::optional<Cover> gone;
    std::size_t left = 0;
    Handle main = 0;
    borrow([&](App& a) {
        auto c = std::find_if(a.covers.begin(), a.covers.end(), [&](const Cover& c) { return c.window == w; });
        if (c != a.covers.end()) {
            gone.emplace(std::move(*c));
            a.covers.erase(c);
        }
        left = a.covers.size();
        main = a.main_window;
    });
    (void)os::wnd::destroy(w);
    // the settings stay: the monitor is covered again at the next rebuild
    if (gone && left == 0) post_main(main, os::window::msg_close);
}

}  // namespace

std::string tray_tip(bool hotkey) {
    return hotkey ? "Narvo is on. Ctrl+Alt+F turns it off" : "Narvo is on. Click here to turn it off";
}

std::vector<os::tray::Item> menu_items(bool hotkey, bool have_app) {
    std::vector<os::tray::Item> items{{1, hotkey ? "Turn off Narvo\tCtrl+Alt+F" : "Turn off Narvo"}};
    if (have_app) items.push_back({2, "Open Narvo menu"});
    return items;
}

bool tray(Handle window, TrayOp op, bool hotkey) {
    if (op == TrayOp::remove) {
        os::tray::remove(window, 1);
        return true;
    }
    return os::tray::add(window, 1, WM_TRAY, tray_tip(hotkey));
}

std::optional<fs::path> korvelin_beside(const fs::path& exe) {
    if (exe.empty() || !exe.has_parent_path()) return std::nullopt;
    auto p = exe.parent_path() / "Korvelin.exe";
    if (!os::proc::present(p)) return std::nullopt;
    return p;
}

std::optional<fs::path> korvelin() { return korvelin_beside(os::exe_path()); }

bool open_app() {
    auto k = korvelin();
    if (!k) return false;
    // the full path, quoted on the command line by the seam, so no other program is started
    return os::proc::start({*k, {"--narvo-app"}, "open", false}).has_value();
}

void retime(App& a) {
    std::vector<Shows> shown;
    for (auto& c : a.covers)
        if (!c.hidden) shown.push_back({c.scene.settings.mid == "dvd", c.scene.has_sprite_mid(), c.scene.animated()});
    auto p = period(shown, a.intro_done);
    (void)os::wnd::set_coalescable_timer(a.main_window, FRAME_TIMER, p.ms, p.tolerance);
}

void on_front() {
    Handle main = 0;
    if (look([&](App& a) { main = a.main_window; })) post_main(main, WM_FRONT);
}

void check_front() {
    auto fill = candidate(os::front::foreground(), std::uint32_t(os::process_id()));
    std::vector<Handle> hide, show;
    borrow([&](App& a) {
        if (a.try_mode) return;
        double T = seconds(os::wnd::now() - a.started);
        for (auto& c : a.covers) {
            bool filled = fill && fills(*fill, c.rect);
            if (filled && !c.hidden) {
                c.hidden = true;
                hide.push_back(c.window);
            } else if (!filled && c.hidden) {
                // back at the current time, drawn whole: what the sprite showed before is forgotten
                c.hidden = false;
                c.stage.T = T;
                c.stage.shown.reset();
                show.push_back(c.window);
            }
        }
    });
    for (auto w : hide) os::wnd::hide(w);
    for (auto w : show) {
        os::wnd::show_no_activate(w);
        os::wnd::invalidate(w);
    }
}

void rebuild() {
    std::vector<Cover> old;
    borrow([&](App& a) { old = std::move(a.covers); });
    auto folder = config::dir();
    auto cfg = config::load();
    auto screens = win::screens::list();
    bool try_mode = false;
    Instant started;
    if (!borrow([&](App& a) {
            try_mode = a.try_mode;
            started = a.started;
        })) {
        for (auto& c : old) (void)os::wnd::destroy(c.window);
        return;
    }
    std::vector<Cover> fresh;
    double T = seconds(os::wnd::now() - started);
    for (auto& s : config::covered(screens, cfg, try_mode)) {
        if (s.w <= 0 || s.h <= 0) continue;
        os::wnd::Area at{s.x, s.y, s.w, s.h};
        auto w = os::wnd::create(COVER_EX_STYLE, COVER_CLASS, "Narvo screen", COVER_STYLE, at);
        if (!w) continue;
        (void)os::wnd::set_alpha(*w, 0);  // best effort: a cover Windows will not fade shows at once
        scene::Scene sc(cfg, scene::pictures(cfg, folder), s.w, s.h);
        scene::Stage stage;
        stage.T = T;
        fresh.push_back(Cover{std::move(sc), std::move(stage), *w, at, false});
    }
    std::vector<Handle> made;
    for (auto& c : fresh) made.push_back(c.window);
    if (!borrow([&](App& a) {
            a.covers = std::move(fresh);
            a.built = os::wnd::now();
            a.faded = false;
            (void)os::wnd::set_timer(a.main_window, FRAME_TIMER, 16);
        })) {
        for (auto w : made) (void)os::wnd::destroy(w);
        made.clear();
    }
    for (auto w : made) os::wnd::show_no_activate(w);
    for (auto& c : old) (void)os::wnd::destroy(c.window);
    old.clear();
    check_front();
}

std::intptr_t main_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    switch (msg) {
        case os::wnd::msg_close:
        case os::wnd::msg_hotkey: (void)os::wnd::destroy(w); return 0;
        case os::wnd::msg_destroy: on_destroy(); return 0;
        case os::wnd::msg_display_change: (void)os::wnd::set_timer(w, REBUILD_TIMER, 700); return 0;
        case WM_RELOAD: (void)os::wnd::set_timer(w, REBUILD_TIMER, 60); return 0;
        case os::wnd::msg_timer:
            if (wp == REBUILD_TIMER) {
                os::wnd::kill_timer(w, REBUILD_TIMER);
                rebuild();
                return 0;
            }
            if (wp == FRAME_TIMER) {
                frame_tick();
                return 0;
            }
            break;
        case WM_TRAY:
            if (lp == os::wnd::msg_left_up || lp == os::wnd::msg_right_up) {
                tray_menu();
                return 0;
            }
            break;
        case WM_FRONT:
            check_front();
            borrow([](App& a) {
                if (a.faded) retime(a);
            });
            return 0;
        default: break;
    }
    return os::wnd::default_proc(w, msg, wp, lp);
}

std::intptr_t cover_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    switch (msg) {
        case os::wnd::msg_paint: paint(w); return 0;
        case os::wnd::msg_erase_background: return 1;  // painting covers every pixel
        case os::wnd::msg_mouse_activate: return os::wnd::mouse_no_activate;  // the foreground keeps the focus
        case os::wnd::msg_left_double: wake(w); return 0;
        case os::wnd::msg_dpi_changed: {
            // the monitor's scale changed: the covers are made again for it, as after a display change
            Handle main = 0;
            if (look([&](App& a) { main = a.main_window; })) (void)os::wnd::set_timer(main, REBUILD_TIMER, 700);
            return 0;
        }
        default: return os::wnd::default_proc(w, msg, wp, lp);
    }
}

int run(std::span<const std::string> args) {
    Start start = read_args(args);
    std::uint32_t message = WM_RELOAD;
    if (start.open_app) {
        if (open_app()) return 0;
        // without the main program a plain start switches a running companion off
        message = os::window::msg_close;
    }
    auto mutex = os::NamedMutex::create(MUTEX);
    if (!mutex) {
        hand_over(message);
        return 0;
    }
    if (!start.try_mode && win::screens::list().size() < 2) {
        os::frame::message_box("Narvo", std::string(SECOND_SCREEN));
        return 0;
    }
    (void)os::proc::lower_priority();
    (void)os::proc::throttle_execution_speed();
    if (!os::wnd::register_class(MAIN_CLASS, 0, main_proc) ||
        !os::wnd::register_class(COVER_CLASS, os::wnd::class_double_clicks, cover_proc))
        return 2;
    auto main = os::wnd::create(os::wnd::ex_tool_window, MAIN_CLASS, "Narvo", os::wnd::style_popup, {});
    if (!main) return 3;
    bool hotkey = os::hotkey::add_for(*main, 1,
                                      os::hotkey::mod_control | os::hotkey::mod_alt | os::hotkey::mod_norepeat, 'F')
                      .has_value();
    auto now = os::wnd::now();
    auto local = os::local_time();
    App app;
    app.try_mode = start.try_mode;
    app.try_secs = start.try_secs;
    app.started = app.last_tick = app.built = now;
    app.main_window = *main;
    app.hour = local.hour;
    app.minute = local.minute;
    app.second = local.second;
    app.hotkey = hotkey;
    APP.app = std::move(app);

    tray(*main, TrayOp::add, hotkey);
    auto hook = os::front::hook(on_front);  // without it the once-a-second look still notices
    rebuild();
    auto taskbar = os::wnd::register_message("TaskbarCreated");
    os::wnd::Msg m;
    while (os::wnd::get(m)) {
        // the shell was restarted: the icon comes back
        if (taskbar && m.msg == taskbar && m.window == *main) tray(*main, TrayOp::add, hotkey);
        os::wnd::dispatch(m);
    }
    // a loop ended by the system rather than by WM_DESTROY still takes its windows down
    if (APP.app) (void)os::wnd::destroy(*main);
    if (hook) os::front::unhook(hook);
    tray(*main, TrayOp::remove, hotkey);
    mutex->release();
    return 0;
}

}  // namespace win
