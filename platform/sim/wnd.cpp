// The program's own windows on the simulated PC (see wnd.h): window records with pixmaps in this
// process, one message queue per thread, the machine's desktop as the list other processes see.
#include "platform/sim/wnd.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os/foreground.h"
#include "platform/os/paint.h"
#include "platform/os/priority.h"
#include "platform/os/text.h"
#include "platform/sim/hotkey_owner.h"
#include "platform/sim/machine.h"

namespace sim::wnd {

namespace {

using clock = std::chrono::steady_clock;
using os::wnd::Msg;

// A window's pixmap is kept up to this many pixels on a side (the scene draws at most 16384).
constexpr std::int32_t max_side = 16384;
// How often a waiting loop looks at the machine for what other processes did.
constexpr auto watch_period = std::chrono::milliseconds(20);
// An update region of more rectangles than this is painted as its bounding box.
constexpr std::size_t max_areas = 32;

struct TimerState {
    std::uint32_t ms = 0;
    std::optional<std::uint32_t> tolerance;
    clock::time_point due;
};

struct Win {
    Handle h = 0;
    std::thread::id owner;
    std::string cls, title;
    std::uint32_t style = 0, ex = 0;
    Area rect;
    bool visible = false;
    std::optional<std::uint8_t> alpha;
    std::vector<std::uint8_t> surface;  // rect.w x rect.h x 4 (none beyond max_side)
    std::vector<Area> invalid;          // the update region, rectangles without overlaps
    std::map<std::uintptr_t, TimerState> timers;
};

struct Class {
    std::uint32_t style = 0;
    os::wnd::Proc proc = nullptr;
};

struct Input {
    Handle h = 0;
    std::int32_t x = 0, y = 0;
};

// One thread's queue and what it last saw of the machine.
struct Loop {
    std::deque<Msg> posted;
    std::deque<Input> input;
    bool quit = false;
    bool idle = false;
    std::uint64_t seen = 0;  // the settle epoch of its last full look
    bool watching = false;   // the machine was looked at once (changes count from then on)
    std::vector<sim::Monitor> monitors;
    std::uint64_t foreground = 0;
};

struct Hook {
    std::uintptr_t id = 0;
    std::thread::id owner;
    os::front::Callback cb = nullptr;
};

struct State {
    std::mutex mu;
    std::condition_variable cv;
    Settings settings;
    std::map<std::string, Class> classes;
    std::vector<Win> wins;  // in creation order
    std::map<std::thread::id, Loop> loops;
    std::vector<Hook> hooks;
    std::uintptr_t next_hook = 1;
    std::vector<Icon> icons;
    std::vector<std::vector<os::tray::Item>> menus;
    std::map<std::string, std::uint32_t> messages;
    std::uint32_t next_message = 0xC000;
    Tuning tuning;
    std::uint32_t choice = 0;
    std::uint64_t epoch = 0;
    clock::time_point base = clock::now();
    clock::duration advanced{};
};

State& st() {
    static State* s = new State;  // outlives every thread's exit
    return *s;
}

std::uint32_t self() { return std::uint32_t(::getpid()); }

clock::time_point now_locked(const State& s) {
    return s.settings.manual_clock ? s.base + s.advanced : clock::now();
}

Win* find(State& s, Handle h) {
    for (auto& w : s.wins)
        if (w.h == h) return &w;
    return nullptr;
}

// A thread that made a window or a class has a queue until it ends.
struct Member {
    std::thread::id id = std::this_thread::get_id();
    ~Member() {
        auto& s = st();
        std::lock_guard lock(s.mu);
        s.loops.erase(id);
        s.cv.notify_all();
    }
};

Loop& join(State& s) {
    thread_local Member member;
    return s.loops[member.id];
}

bool intersects(const Area& a, const Area& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && std::int64_t(a.x) < std::int64_t(b.x) + b.w &&
           std::int64_t(b.x) < std::int64_t(a.x) + a.w && std::int64_t(a.y) < std::int64_t(b.y) + b.h &&
           std::int64_t(b.y) < std::int64_t(a.y) + a.h;
}

Area unite(const Area& a, const Area& b) {
    std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    std::int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Area> clip(const Area& a, std::int32_t w, std::int32_t h) {
    std::int64_t x0 = std::max<std::int64_t>(a.x, 0), y0 = std::max<std::int64_t>(a.y, 0);
    std::int64_t x1 = std::min<std::int64_t>(std::int64_t(a.x) + a.w, w);
    std::int64_t y1 = std::min<std::int64_t>(std::int64_t(a.y) + a.h, h);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return Area{std::int32_t(x0), std::int32_t(y0), std::int32_t(x1 - x0), std::int32_t(y1 - y0)};
}

// Adds a rectangle to an update region, joining it with every rectangle it overlaps.
void add_invalid(std::vector<Area>& region, Area r) {
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = region.begin(); it != region.end(); ++it)
            if (intersects(*it, r)) {
                r = unite(*it, r);
                region.erase(it);
                joined = true;
                break;
            }
    }
    region.push_back(r);
    if (region.size() > max_areas) {
        Area all = region.front();
        for (auto& a : region) all = unite(all, a);
        region = {all};
    }
}

void copy_in(Win& w, const Area& at, std::span<const std::uint8_t> px) {
    if (w.surface.empty() || at.w <= 0 || at.h <= 0 || px.size() < std::size_t(at.w) * std::size_t(at.h) * 4) return;
    auto c = clip(at, w.rect.w, w.rect.h);
    if (!c) return;
    for (std::int32_t y = c->y; y < c->y + c->h; ++y) {
        const std::uint8_t* src = px.data() + (std::size_t(y - at.y) * std::size_t(at.w) + std::size_t(c->x - at.x)) * 4;
        std::uint8_t* dst = w.surface.data() + (std::size_t(y) * std::size_t(w.rect.w) + std::size_t(c->x)) * 4;
        std::copy(src, src + std::size_t(c->w) * 4, dst);
    }
}

template <class F>
void edit_listed(Handle h, F&& fn) {
    sim::write([&](sim::Machine& m) {
        for (auto& w : m.desktop.windows)
            if (w.id == h) fn(w);
    });
}

bool same_monitor(const sim::Monitor& a, const sim::Monitor& b) {
    return a.device == b.device && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.primary == b.primary &&
           a.dpi == b.dpi;
}

// What the machine shows that this thread has not taken yet.
struct Seen {
    std::vector<Msg> posts;  // messages posted by other processes, and hotkey presses
    std::vector<sim::Monitor> monitors;
    std::uint64_t foreground = 0;
    std::uint32_t foreground_pid = 0;
    bool ended = false;  // the file behind the machine is gone: the session is over
};

Seen look(const std::vector<Handle>& own) {
    Seen seen;
    auto mine = [&](std::uint64_t id) { return std::find(own.begin(), own.end(), id) != own.end(); };
    auto ours = [&](const sim::Machine& m, const sim::KeyPress& p) {
        auto* r = sim::press_owner(m, p);
        return r && r->pid == self() && r->window != 0 && mine(r->window);
    };
    bool waiting = false;
    sim::read([&](const sim::Machine& m) {
        for (auto& w : m.desktop.windows)
            if (mine(w.id) && !w.received.empty()) waiting = true;
        for (auto& p : m.hotkeys.pressed)
            if (ours(m, p)) waiting = true;
        seen.monitors = m.monitors;
        seen.foreground = m.desktop.foreground;
        for (auto& w : m.desktop.windows)
            if (w.id == m.desktop.foreground) seen.foreground_pid = w.pid;
    });
    if (waiting)
        sim::write([&](sim::Machine& m) {
            for (auto& w : m.desktop.windows)
                if (mine(w.id)) {
                    for (auto msg : w.received) seen.posts.push_back({Handle(w.id), msg, 0, 0});
                    w.received.clear();
                }
            auto& pressed = m.hotkeys.pressed;
            for (auto it = pressed.begin(); it != pressed.end();) {
                if (ours(m, *it)) {
                    auto* r = sim::press_owner(m, *it);
                    seen.posts.push_back({Handle(r->window), os::wnd::msg_hotkey, r->id, 0});
                    it = pressed.erase(it);
                } else {
                    ++it;
                }
            }
        });
    auto file = sim::backing();
    std::error_code ec;
    seen.ended = !file.empty() && !std::filesystem::exists(file, ec);
    return seen;
}

// Turns what the machine shows into messages for the thread; the hooks to call.
std::vector<os::front::Callback> take(State& s, Loop& lp, const Seen& seen) {
    std::vector<os::front::Callback> calls;
    auto tid = std::this_thread::get_id();
    for (auto& m : seen.posts) lp.posted.push_back(m);
    if (seen.ended) lp.quit = true;
    if (lp.watching) {
        bool changed = seen.monitors.size() != lp.monitors.size();
        for (std::size_t i = 0; !changed && i < seen.monitors.size(); ++i)
            changed = !same_monitor(seen.monitors[i], lp.monitors[i]);
        if (changed) {
            for (auto& w : s.wins)
                if (w.owner == tid) lp.posted.push_back({w.h, os::wnd::msg_display_change, 32, 0});
            for (auto& now : seen.monitors)
                for (auto& before : lp.monitors)
                    if (now.device == before.device && now.dpi != before.dpi)
                        for (auto& w : s.wins)
                            if (w.owner == tid && intersects(w.rect, Area{now.x, now.y, now.w, now.h}))
                                lp.posted.push_back({w.h, os::wnd::msg_dpi_changed, now.dpi | now.dpi << 16, 0});
        }
        // Windows tells of every new foreground window but the process's own
        if (seen.foreground != lp.foreground && seen.foreground_pid != self())
            for (auto& hk : s.hooks)
                if (hk.owner == tid) calls.push_back(hk.cb);
    }
    lp.monitors = seen.monitors;
    lp.foreground = seen.foreground;
    lp.watching = true;
    return calls;
}

std::optional<std::intptr_t> call(Handle h, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    os::wnd::Proc proc = nullptr;
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        if (Win* w = find(s, h))
            if (auto c = s.classes.find(w->cls); c != s.classes.end()) proc = c->second.proc;
    }
    if (!proc) return std::nullopt;
    return proc(h, msg, wp, lp);
}

void press(const Input& in) {
    auto r = call(in.h, os::wnd::msg_mouse_activate, in.h, 1 | std::intptr_t(os::wnd::msg_left_down) << 16);
    if (!r) return;
    if (*r == os::wnd::mouse_activate || *r == 2)  // MA_ACTIVATE, MA_ACTIVATEANDEAT
        sim::write([&](sim::Machine& m) { m.desktop.foreground = in.h; });
    if (*r == 2 || *r == 4) return;  // the click is eaten
    auto& s = st();
    std::lock_guard lock(s.mu);
    Win* w = find(s, in.h);
    if (!w) return;
    bool doubles = s.classes[w->cls].style & os::wnd::class_double_clicks;
    std::intptr_t at = (in.x & 0xffff) | std::intptr_t(in.y & 0xffff) << 16;
    auto& q = s.loops[w->owner].posted;
    for (auto msg : {os::wnd::msg_left_down, os::wnd::msg_left_up,
                     doubles ? os::wnd::msg_left_double : os::wnd::msg_left_down, os::wnd::msg_left_up})
        q.push_back({in.h, msg, 1, at});
    s.cv.notify_all();
}

}  // namespace

void configure(Settings settings) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.settings = std::move(settings);
    s.base = clock::now();
    s.advanced = {};
    s.menus.clear();
    s.tuning = {};
    s.choice = 0;
    // timers count from the new clock
    for (auto& w : s.wins)
        for (auto& [id, t] : w.timers) t.due = s.base + std::chrono::milliseconds(t.ms);
    s.cv.notify_all();
}

void choose(std::uint32_t item) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.choice = item;
}

void advance(std::chrono::milliseconds d) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.advanced += d;
    s.cv.notify_all();
}

void settle() {
    auto& s = st();
    std::unique_lock lock(s.mu);
    auto e = ++s.epoch;
    s.cv.notify_all();
    s.cv.wait_for(lock, std::chrono::seconds(20), [&] {
        for (auto& [id, lp] : s.loops)
            if (!lp.idle || lp.seen < e) return false;
        return true;
    });
}

std::vector<View> windows() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    std::vector<View> out;
    for (auto& w : s.wins) {
        View v{w.h, w.cls, w.title, w.style, w.ex, w.rect, w.visible, w.alpha, {}};
        for (auto& [id, t] : w.timers) v.timers.push_back({id, t.ms, t.tolerance});
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<std::uint8_t> pixels(Handle h) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    Win* w = find(s, h);
    return w ? w->surface : std::vector<std::uint8_t>{};
}

std::vector<Icon> tray() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    return s.icons;
}

std::vector<std::vector<os::tray::Item>> menus() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    return s.menus;
}

void tray_click(std::uint32_t button) {
    for (auto& i : tray()) post_local(i.window, i.callback, i.id, button);
}

void restart_shell() {
    auto msg = os::wnd::register_message("TaskbarCreated");
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.icons.clear();
    for (auto& w : s.wins) s.loops[w.owner].posted.push_back({w.h, msg, 0, 0});
    s.cv.notify_all();
}

void double_click(Handle h, std::int32_t x, std::int32_t y) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    if (Win* w = find(s, h)) s.loops[w->owner].input.push_back({h, x, y});
    s.cv.notify_all();
}

Tuning tuning() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    return s.tuning;
}

std::size_t hooks() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    return s.hooks.size();
}

bool post_local(Handle h, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    Win* w = find(s, h);
    if (!w) return false;
    s.loops[w->owner].posted.push_back({h, msg, wp, lp});
    s.cv.notify_all();
    return true;
}

}  // namespace sim::wnd

namespace os::wnd {

using sim::wnd::st;

Result<void> register_class(std::string_view name, std::uint32_t class_style, Proc proc) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    sim::wnd::join(s);
    if (s.settings.fail_register) return std::unexpected(error(1410));  // ERROR_CLASS_ALREADY_EXISTS
    // a process registers a class once; here runs of the program in one test process register it again
    s.classes[std::string(name)] = {class_style, proc};
    return {};
}

Result<Handle> create(std::uint32_t ex_style, std::string_view cls, std::string_view title, std::uint32_t style,
                      const Area& at) {
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        sim::wnd::join(s);
        if (!s.classes.count(std::string(cls))) return std::unexpected(error(1407));  // ERROR_CANNOT_FIND_WND_CLASS
        auto& fail = s.settings.fail_create;
        if (std::find(fail.begin(), fail.end(), cls) != fail.end()) return std::unexpected(error(8));
    }
    Handle h = sim::write([&](sim::Machine& m) {
        sim::Window w;
        w.id = m.desktop.next_id++;
        w.cls = std::string(cls);
        w.title = std::string(title);
        w.pid = sim::wnd::self();
        w.visible = false;
        w.close_on_wm_close = false;
        w.x = at.x;
        w.y = at.y;
        w.w = at.w;
        w.h = at.h;
        w.style = style;
        w.ex_style = ex_style;
        w.live = true;
        m.desktop.windows.insert(m.desktop.windows.begin(), w);
        return Handle(w.id);
    });
    auto& s = st();
    std::lock_guard lock(s.mu);
    sim::wnd::Win w;
    w.h = h;
    w.owner = std::this_thread::get_id();
    w.cls = std::string(cls);
    w.title = std::string(title);
    w.style = style;
    w.ex = ex_style;
    w.rect = at;
    if (at.w > 0 && at.h > 0 && at.w <= sim::wnd::max_side && at.h <= sim::wnd::max_side) {
        w.surface.assign(std::size_t(at.w) * std::size_t(at.h) * 4, 0);
        w.invalid.push_back({0, 0, at.w, at.h});  // a new window is invalid all over
    }
    s.wins.push_back(std::move(w));
    return h;
}

bool destroy(Handle h) {
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        if (!sim::wnd::find(s, h)) return false;
    }
    sim::wnd::call(h, msg_destroy, 0, 0);
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        std::erase_if(s.wins, [&](const sim::wnd::Win& w) { return w.h == h; });
    }
    sim::write([&](sim::Machine& m) {
        std::erase_if(m.desktop.windows, [&](const sim::Window& w) { return w.id == h; });
        std::erase_if(m.hotkeys.registered,
                      [&](const sim::HotkeyReg& r) { return r.pid == sim::wnd::self() && r.window == h; });
        if (m.desktop.foreground == h) m.desktop.foreground = 0;
    });
    return true;
}

std::intptr_t default_proc(Handle w, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    switch (msg) {
        case msg_close: (void)destroy(w); return 0;  // as DefWindowProc: nothing to tell the sender
        case msg_paint: {
            auto& s = st();
            std::lock_guard lock(s.mu);
            if (auto* win = sim::wnd::find(s, w)) win->invalid.clear();
            return 0;
        }
        case msg_mouse_activate: return mouse_activate;
        default: return 0;
    }
}

void show_no_activate(Handle h) {
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        auto* w = sim::wnd::find(s, h);
        if (!w || w->visible) return;
        w->visible = true;
    }
    sim::wnd::edit_listed(h, [](sim::Window& w) { w.visible = true; });
}

void hide(Handle h) {
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        auto* w = sim::wnd::find(s, h);
        if (!w || !w->visible) return;
        w->visible = false;
    }
    sim::wnd::edit_listed(h, [](sim::Window& w) { w.visible = false; });
}

bool set_alpha(Handle h, std::uint8_t alpha) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto* w = sim::wnd::find(s, h);
    if (!w || !(w->ex & ex_layered)) return false;
    w->alpha = alpha;
    return true;
}

std::uint32_t ex_style(Handle h) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto* w = sim::wnd::find(s, h);
    return w ? w->ex : 0;
}

void set_ex_style(Handle h, std::uint32_t ex) {
    {
        auto& s = st();
        std::lock_guard lock(s.mu);
        auto* w = sim::wnd::find(s, h);
        if (!w || w->ex == ex) return;
        w->ex = ex;
        if (!(ex & ex_layered)) w->alpha.reset();
    }
    sim::wnd::edit_listed(h, [&](sim::Window& w) { w.ex_style = ex; });
}

void invalidate(Handle h, const std::optional<Area>& area) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto* w = sim::wnd::find(s, h);
    if (!w) return;
    if (auto c = sim::wnd::clip(area.value_or(Area{0, 0, w->rect.w, w->rect.h}), w->rect.w, w->rect.h))
        sim::wnd::add_invalid(w->invalid, *c);
    s.cv.notify_all();
}

namespace {
bool put_timer(Handle h, std::uintptr_t id, std::uint32_t ms, std::optional<std::uint32_t> tolerance) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto* w = sim::wnd::find(s, h);
    if (!w) return false;
    ms = std::max<std::uint32_t>(ms, 10);  // USER_TIMER_MINIMUM
    w->timers[id] = {ms, tolerance, sim::wnd::now_locked(s) + std::chrono::milliseconds(ms)};
    s.cv.notify_all();
    return true;
}
}  // namespace

bool set_timer(Handle h, std::uintptr_t id, std::uint32_t ms) { return put_timer(h, id, ms, std::nullopt); }

bool set_coalescable_timer(Handle h, std::uintptr_t id, std::uint32_t ms, std::uint32_t tolerance_ms) {
    return put_timer(h, id, ms, tolerance_ms);
}

void kill_timer(Handle h, std::uintptr_t id) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    if (auto* w = sim::wnd::find(s, h)) w->timers.erase(id);
}

std::uint32_t register_message(std::string_view name) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto [it, added] = s.messages.try_emplace(std::string(name), s.next_message);
    if (added) ++s.next_message;
    return it->second;
}

bool get(Msg& m) {
    auto& s = st();
    std::unique_lock lock(s.mu);
    auto& lp = sim::wnd::join(s);
    auto tid = std::this_thread::get_id();
    while (true) {
        lp.idle = false;
        if (!lp.input.empty()) {
            auto in = lp.input.front();
            lp.input.pop_front();
            lock.unlock();
            sim::wnd::press(in);
            lock.lock();
            continue;
        }
        if (!lp.posted.empty()) {
            m = lp.posted.front();
            lp.posted.pop_front();
            return true;
        }
        if (lp.quit) {
            lp.quit = false;
            return false;
        }
        auto epoch = s.epoch;
        std::vector<Handle> own;
        for (auto& w : s.wins)
            if (w.owner == tid) own.push_back(w.h);
        lock.unlock();
        auto seen = sim::wnd::look(own);
        lock.lock();
        auto calls = sim::wnd::take(s, lp, seen);
        if (!calls.empty()) {
            lock.unlock();
            for (auto cb : calls) cb();
            lock.lock();
        }
        if (!lp.posted.empty() || !lp.input.empty() || lp.quit) continue;
        for (auto& w : s.wins)
            if (w.owner == tid && w.visible && !w.invalid.empty()) {
                m = {w.h, msg_paint, 0, 0};
                return true;
            }
        auto now = sim::wnd::now_locked(s);
        sim::wnd::Win* first = nullptr;
        std::uintptr_t first_id = 0;
        std::optional<sim::wnd::clock::time_point> next;
        for (auto& w : s.wins) {
            if (w.owner != tid) continue;
            for (auto& [id, t] : w.timers) {
                if (!next || t.due < *next) {
                    next = t.due;
                    first = &w;
                    first_id = id;
                }
            }
        }
        if (first && *next <= now) {
            auto& t = first->timers[first_id];
            t.due = now + std::chrono::milliseconds(t.ms);  // ticks missed meanwhile come as one
            m = {first->h, msg_timer, first_id, 0};
            return true;
        }
        lp.idle = true;
        lp.seen = epoch;
        s.cv.notify_all();
        auto until = sim::wnd::clock::now() + sim::wnd::watch_period;
        if (next && !s.settings.manual_clock) until = std::min(until, *next);
        s.cv.wait_until(lock, until);
    }
}

void dispatch(const Msg& m) {
    if (m.window) sim::wnd::call(m.window, m.msg, m.wp, m.lp);
}

void post_quit(int) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    sim::wnd::join(s).quit = true;
}

std::chrono::steady_clock::time_point now() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    return sim::wnd::now_locked(s);
}

struct Paint::Impl {
    Handle h = 0;
};

Paint::Paint(Handle w) : impl_(std::make_unique<Impl>(Impl{w})) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    if (auto* win = sim::wnd::find(s, w)) areas_ = std::exchange(win->invalid, {});
}

Paint::~Paint() = default;

void Paint::blit(const Area& at, std::span<const std::uint8_t> pixels) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    if (auto* win = sim::wnd::find(s, impl_->h)) sim::wnd::copy_in(*win, at, pixels);
}

void draw(Handle h, std::span<const std::uint8_t> small, std::int32_t sw, std::int32_t sh,
          std::span<const Area> keep_out, std::span<const Piece> pieces) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    auto* w = sim::wnd::find(s, h);
    if (!w || w->surface.empty()) return;
    std::int32_t W = w->rect.w, H = w->rect.h;
    if (sw > 0 && sh > 0 && small.size() >= std::size_t(sw) * std::size_t(sh) * 4) {
        // nearest neighbour, as COLORONCOLOR drops rows and columns
        std::vector<std::int32_t> from(static_cast<std::size_t>(W));
        for (std::int32_t x = 0; x < W; ++x) from[std::size_t(x)] = std::int32_t(std::int64_t(x) * sw / W);
        std::vector<bool> kept(static_cast<std::size_t>(W));
        for (std::int32_t y = 0; y < H; ++y) {
            std::fill(kept.begin(), kept.end(), false);
            for (auto& k : keep_out)
                if (y >= k.y && y < k.y + k.h)
                    for (std::int32_t x = std::max(k.x, 0); x < std::min(k.x + k.w, W); ++x) kept[std::size_t(x)] = true;
            const std::uint8_t* row = small.data() + std::size_t(std::int64_t(y) * sh / H) * std::size_t(sw) * 4;
            std::uint8_t* dst = w->surface.data() + std::size_t(y) * std::size_t(W) * 4;
            for (std::int32_t x = 0; x < W; ++x)
                if (!kept[std::size_t(x)]) std::copy_n(row + std::size_t(from[std::size_t(x)]) * 4, 4, dst + std::size_t(x) * 4);
        }
    }
    for (auto& p : pieces) sim::wnd::copy_in(*w, p.at, p.pixels);
}

}  // namespace os::wnd

namespace os::front {

using sim::wnd::st;

Front foreground() {
    return sim::read([](const sim::Machine& m) {
        Front f;
        for (auto& w : m.desktop.windows) {
            if (w.id != m.desktop.foreground || m.desktop.foreground == 0) continue;
            if (w.live && !sim::process_alive(w.pid)) break;
            f.exists = true;
            f.shell = w.cls == "Progman";  // the shell's desktop window is Progman's
            f.minimised = w.minimised;
            f.visible = w.visible;
            f.pid = w.pid;
            f.cls = w.cls.substr(0, 63);
            f.rect = wnd::Area{w.x, w.y, w.w, w.h};
            break;
        }
        return f;
    });
}

std::uintptr_t hook(Callback on_change) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    sim::wnd::join(s);
    if (s.settings.fail_hook) return 0;
    auto id = s.next_hook++;
    s.hooks.push_back({id, std::this_thread::get_id(), on_change});
    return id;
}

void unhook(std::uintptr_t h) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    std::erase_if(s.hooks, [&](const sim::wnd::Hook& k) { return k.id == h; });
}

}  // namespace os::front

namespace os::tray {

using sim::wnd::st;

bool add(wnd::Handle w, std::uint32_t id, std::uint32_t callback, std::string_view tip) {
    auto u = os::to_utf16(tip);
    if (u.size() > 127) u.resize(127);
    auto& s = st();
    std::lock_guard lock(s.mu);
    std::erase_if(s.icons, [&](const sim::wnd::Icon& i) { return i.window == w && i.id == id; });
    s.icons.push_back({w, id, callback, os::to_utf8(u)});
    return true;
}

void remove(wnd::Handle w, std::uint32_t id) {
    auto& s = st();
    std::lock_guard lock(s.mu);
    std::erase_if(s.icons, [&](const sim::wnd::Icon& i) { return i.window == w && i.id == id; });
}

std::uint32_t menu(wnd::Handle owner, std::span<const Item> items) {
    sim::write([&](sim::Machine& m) { m.desktop.foreground = owner; });  // SetForegroundWindow(owner)
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.menus.emplace_back(items.begin(), items.end());
    for (auto& i : items)
        if (i.id == s.choice) return i.id;
    return 0;
}

}  // namespace os::tray

namespace os::proc {

using sim::wnd::st;

bool lower_priority() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.tuning.lowered = true;
    return true;
}

bool throttle_execution_speed() {
    auto& s = st();
    std::lock_guard lock(s.mu);
    s.tuning.throttled = true;
    return true;
}

}  // namespace os::proc
