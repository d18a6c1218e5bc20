// The program's own windows over user32 and gdi32: classes, windows, timers, the message loop, painting.
#include <windows.h>

#include <map>
#include <mutex>

#include "platform/os/paint.h"
#include "platform/os/wnd.h"
#include "platform/win32/dib.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::wnd {

namespace {

HWND hwnd(Handle h) { return reinterpret_cast<HWND>(h); }
HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

// One window procedure for every class: it hands each message to the procedure registered with the
// window's class atom.
std::mutex procs_mu;
// Built on first use; callers hold procs_mu while they touch the map.
std::map<ATOM, Proc>& procs() {
    static std::map<ATOM, Proc> m;
    return m;
}

// The procedure is copied out under the lock and called after its release. A procedure may send
// messages or create windows, which re-enters this function on the same thread, and std::mutex
// cannot be locked twice by one thread. A class with no entry gets the system's default handling.
LRESULT CALLBACK trampoline(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    Proc proc = nullptr;
    {
        std::lock_guard lock(procs_mu);
        auto it = procs().find(ATOM(::GetClassWord(w, GCW_ATOM)));
        if (it != procs().end()) proc = it->second;
    }
    if (!proc) return ::DefWindowProcW(w, msg, wp, lp);
    return LRESULT(proc(Handle(w), std::uint32_t(msg), std::uintptr_t(wp), std::intptr_t(lp)));
}

void copy_to(HDC dc, const Area& at, std::span<const std::uint8_t> px) {
    // Four bytes per pixel: a 100 by 50 area needs 20000 bytes. A shorter span is dropped whole,
    // because GDI would read past its end; the product is taken in size_t to avoid int overflow.
    if (at.w <= 0 || at.h <= 0 || px.size() < std::size_t(at.w) * std::size_t(at.h) * 4) return;
    auto bi = win32::top_down_dib(at.w, at.h);
    ::SetDIBitsToDevice(dc, at.x, at.y, DWORD(at.w), DWORD(at.h), 0, 0, 0, UINT(at.h), px.data(), &bi, DIB_RGB_COLORS);
}

}  // namespace

Result<void> register_class(std::string_view name, std::uint32_t class_style, Proc proc) {
    auto n = win32::wide(name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = class_style;
    wc.lpfnWndProc = trampoline;
    wc.hInstance = instance();
    // LR_SHARED leaves the icons owned by the system, so nothing here destroys them.
    wc.hIcon = HICON(::LoadImageW(instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    wc.hIconSm = HICON(::LoadImageW(instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                    ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = n.c_str();
    ATOM atom = ::RegisterClassExW(&wc);
    if (!atom) return std::unexpected(win32::last_error());
    // The atom exists only after registration, so the procedure is recorded last. Create windows
    // of this class after this function has returned, or their first messages go to
    // DefWindowProcW.
    std::lock_guard lock(procs_mu);
    procs()[atom] = proc;
    return {};
}

Result<Handle> create(std::uint32_t ex_style, std::string_view cls, std::string_view title, std::uint32_t style,
                      const Area& at) {
    auto c = win32::wide(cls), t = win32::wide(title);
    // The class's procedure already runs inside this call, for WM_NCCREATE and WM_CREATE among
    // others, before the caller has the handle.
    HWND w = ::CreateWindowExW(ex_style, c.c_str(), t.c_str(), style, at.x, at.y, at.w, at.h, nullptr, nullptr,
                               instance(), nullptr);
    if (!w) return std::unexpected(win32::last_error());
    return Handle(w);
}

// Windows lets only the thread that created a window destroy it; from another thread this returns
// false.
bool destroy(Handle w) { return ::DestroyWindow(hwnd(w)) != 0; }

std::intptr_t default_proc(Handle w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    return ::DefWindowProcW(hwnd(w), msg, wp, lp);
}

void show_no_activate(Handle w) { ::ShowWindow(hwnd(w), SW_SHOWNOACTIVATE); }
void hide(Handle w) { ::ShowWindow(hwnd(w), SW_HIDE); }

// Takes effect on a window with the WS_EX_LAYERED extended style; 0 is invisible and 255 opaque.
bool set_alpha(Handle w, std::uint8_t alpha) { return ::SetLayeredWindowAttributes(hwnd(w), 0, alpha, LWA_ALPHA) != 0; }

std::uint32_t ex_style(Handle w) { return std::uint32_t(::GetWindowLongPtrW(hwnd(w), GWL_EXSTYLE)); }
void set_ex_style(Handle w, std::uint32_t ex) { ::SetWindowLongPtrW(hwnd(w), GWL_EXSTYLE, LONG_PTR(ex)); }

void invalidate(Handle w, const std::optional<Area>& area) {
    if (!area) {
        ::InvalidateRect(hwnd(w), nullptr, FALSE);
        return;
    }
    // RECT wants exclusive right and bottom edges: x 10 and w 30 give right 40. The sums are made
    // in 64 bits so that the addition itself cannot overflow.
    RECT r{area->x, area->y, LONG(std::int64_t(area->x) + area->w), LONG(std::int64_t(area->y) + area->h)};
    ::InvalidateRect(hwnd(w), &r, FALSE);
}

// With no callback the timer arrives as WM_TIMER through the message loop. Setting an id already
// in use on the same window replaces that timer.
bool set_timer(Handle w, std::uintptr_t id, std::uint32_t ms) { return ::SetTimer(hwnd(w), id, ms, nullptr) != 0; }

bool set_coalescable_timer(Handle w, std::uintptr_t id, std::uint32_t ms, std::uint32_t tolerance_ms) {
    // Windows 8 and later; looked up so the program still starts where user32 lacks it
    using Fn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
    static const Fn fn = win32::system_function<Fn>(L"user32.dll", "SetCoalescableTimer");
    if (!fn) return set_timer(w, id, ms);
    return fn(hwnd(w), id, ms, nullptr, tolerance_ms) != 0;
}

void kill_timer(Handle w, std::uintptr_t id) { ::KillTimer(hwnd(w), id); }

std::uint32_t register_message(std::string_view name) {
    return ::RegisterWindowMessageW(win32::wide(name).c_str());
}

bool get(Msg& m) {
    MSG native;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop, and m is then left
    // untouched.
    if (::GetMessageW(&native, nullptr, 0, 0) < 1) return false;
    m = {Handle(native.hwnd), native.message, native.wParam, native.lParam};
    return true;
}

void dispatch(const Msg& m) {
    MSG native{};
    native.hwnd = hwnd(m.window);
    native.message = m.msg;
    native.wParam = m.wp;
    native.lParam = m.lp;
    // Msg carries no time, so it is taken from the last message this thread retrieved. Call
    // dispatch() right after the get() that filled m, before another message is fetched.
    native.time = DWORD(::GetMessageTime());
    ::TranslateMessage(&native);
    ::DispatchMessageW(&native);
}

void post_quit(int code) { ::PostQuitMessage(code); }

std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

struct Paint::Impl {
    HWND w = nullptr;
    PAINTSTRUCT ps{};
    HDC dc = nullptr;
};

// Fills areas_ with what needs repainting. Two small dirty corners stay two areas instead of one
// rectangle spanning the window. If the region cannot be listed or has more than 32 rectangles,
// the bounding rcPaint stands in.
Paint::Paint(Handle w) : impl_(std::make_unique<Impl>()) {
    impl_->w = hwnd(w);
    // the update region's own rectangles, read before BeginPaint empties it
    win32::Gdi<HRGN> rgn(::CreateRectRgn(0, 0, 0, 0));
    bool listed = false;
    // Above NULLREGION means a region with content; an error (0) and an empty region (1) both
    // leave listed false.
    if (rgn && ::GetUpdateRgn(impl_->w, rgn.get(), FALSE) > NULLREGION) {
        DWORD size = ::GetRegionData(rgn.get(), 0, nullptr);
        std::vector<std::uint8_t> buf(size);
        auto* data = reinterpret_cast<RGNDATA*>(buf.data());
        if (size >= sizeof(RGNDATAHEADER) && ::GetRegionData(rgn.get(), size, data) == size &&
            data->rdh.nCount <= 32) {
            auto* r = reinterpret_cast<const RECT*>(data->Buffer);
            for (DWORD i = 0; i < data->rdh.nCount; ++i)
                areas_.push_back({r[i].left, r[i].top, r[i].right - r[i].left, r[i].bottom - r[i].top});
            listed = true;
        }
    }
    impl_->dc = ::BeginPaint(impl_->w, &impl_->ps);
    if (!listed) {
        const RECT& r = impl_->ps.rcPaint;
        if (r.right > r.left && r.bottom > r.top) areas_.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    // Without a DC blit() draws nothing, so no areas are offered either.
    if (!impl_->dc) areas_.clear();
}

Paint::~Paint() {
    // EndPaint must pair with a BeginPaint that succeeded, so the object has to outlive its blits.
    if (impl_->dc) ::EndPaint(impl_->w, &impl_->ps);
}

void Paint::blit(const Area& at, std::span<const std::uint8_t> pixels) {
    if (impl_->dc) copy_to(impl_->dc, at, pixels);
}

// Stretches the small picture over the client area, then lays the pieces on top at their own size.
// An empty or too short small picture is skipped, and the pieces are still drawn.
void draw(Handle w, std::span<const std::uint8_t> small, std::int32_t sw, std::int32_t sh,
          std::span<const Area> keep_out, std::span<const Piece> pieces) {
    win32::WindowDC owned(hwnd(w));
    if (!owned) return;
    HDC dc = owned.get();
    RECT client{};
    ::GetClientRect(hwnd(w), &client);
    if (sw > 0 && sh > 0 && small.size() >= std::size_t(sw) * std::size_t(sh) * 4) {
        // The keep-out clip lasts until RestoreDC, so the stretched picture leaves those areas as
        // they were, while the pieces drawn afterwards can land in them.
        int saved = ::SaveDC(dc);
        for (auto& k : keep_out)
            ::ExcludeClipRect(dc, k.x, k.y, int(std::int64_t(k.x) + k.w), int(std::int64_t(k.y) + k.h));
        ::SetStretchBltMode(dc, COLORONCOLOR);
        auto bi = win32::top_down_dib(sw, sh);
        ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, sw, sh, small.data(), &bi, DIB_RGB_COLORS,
                        SRCCOPY);
        ::RestoreDC(dc, saved);
    }
    for (auto& p : pieces) copy_to(dc, p.at, p.pixels);
}

}  // namespace os::wnd
