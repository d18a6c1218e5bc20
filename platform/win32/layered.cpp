/*
 * Shows a borderless, topmost window that ignores the mouse and takes its picture from a bitmap in
 * memory. LayeredWindow::open builds the window, the device contexts and the bitmap; the caller
 * then draws through pixels() and hands the result to the screen with update(). Drawing alone
 * changes nothing on screen. The owning thread must keep calling pump() so that the window's
 * messages are handled. Helpers report the system DPI, the work area and the composition wait.
 */
#include <windows.h>

#include "platform/os/layered.h"
#include "platform/win32/dib.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

namespace {

constexpr wchar_t class_name[] = L"KorvelinOpening";
// WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST
constexpr DWORD ex_style = 0x080800A8;

// Clicks fall through to whatever lies below.
LRESULT CALLBACK wnd_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // HTTRANSPARENT passes the hit on only to windows of the same thread; for other programs'
    // windows the layered and transparent styles do that.
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return ::DefWindowProcW(wnd, msg, wp, lp);
}

// The bits belong to the bitmap, so the pointer is good only as long as the bitmap lives.
struct Dib {
    win32::Gdi<HBITMAP> bitmap;
    void* bits = nullptr;
};

// On failure the result is an empty Dib, so callers need to test only the bitmap.
Dib make_dib(HDC screen, int w, int h) {
    auto bi = win32::top_down_dib(w, h);
    Dib d;
    d.bitmap.reset(::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &d.bits, nullptr, 0));
    if (!d.bitmap || !d.bits) return {};
    return d;
}

}  // namespace

unsigned system_dpi() { return ::GetDpiForSystem(); }

// Covers the primary monitor without the taskbar, in screen coordinates.
Result<Rect> work_area() {
    RECT r{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return std::unexpected(win32::last_error());
    return Rect{r.left, r.top, r.right, r.bottom};
}

bool wait_composition() {
    // dwmapi from the system folder only, looked up once; the library stays loaded
    using Flush = HRESULT(WINAPI*)();
    // A null pointer, when the library or function is not found, is remembered too, and each call
    // then returns false.
    static const Flush flush = win32::system_function<Flush>(L"dwmapi.dll", "DwmFlush");
    return flush && SUCCEEDED(flush());
}

// Members go in reverse order: the bitmap, its memory context, the screen's context, the window.
struct LayeredWindow::Impl {
    win32::Window wnd;
    win32::ScreenDC screen;
    win32::MemoryDC mem;
    Dib dib;
    HGDIOBJ first = nullptr;  // the memory context's own bitmap, put back before ours is deleted
    int w = 0, h = 0;

    // GDI does not delete a bitmap that is still selected into a context. This body runs before
    // the members are destroyed, so ours is free by then. If open() failed before selecting, first
    // is null and there is nothing to put back.
    ~Impl() {
        if (mem && first) ::SelectObject(mem.get(), first);
    }
};

Result<LayeredWindow> LayeredWindow::open(int width, int height) {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = class_name;
    ::RegisterClassW(&wc);  // fails harmlessly when registered already

    auto impl = std::make_unique<Impl>();
    // Without WS_VISIBLE the window starts hidden at 0,0; update() gives it its position and
    // show() makes it appear.
    impl->wnd.reset(::CreateWindowExW(ex_style, class_name, L"Korvelin", WS_POPUP, 0, 0, width, height, nullptr,
                                      nullptr, inst, nullptr));
    // From here on an early return destroys impl, which releases whatever was already created.
    if (!impl->wnd) return std::unexpected(win32::last_error());
    impl->screen.reset(::GetDC(nullptr));
    if (!impl->screen) return std::unexpected(win32::error(ERROR_DC_NOT_FOUND));
    impl->mem.reset(::CreateCompatibleDC(impl->screen.get()));
    if (!impl->mem) return std::unexpected(win32::error(ERROR_NOT_ENOUGH_MEMORY));
    impl->dib = make_dib(impl->screen.get(), width, height);
    if (!impl->dib.bitmap) return std::unexpected(win32::error(ERROR_NOT_ENOUGH_MEMORY));
    impl->first = ::SelectObject(impl->mem.get(), impl->dib.bitmap.get());
    impl->w = width;
    impl->h = height;
    return LayeredWindow(std::move(impl));
}

LayeredWindow::LayeredWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from window has no Impl, so it may only be destroyed or assigned to; the other methods
// that use impl_ would dereference null.
LayeredWindow::LayeredWindow(LayeredWindow&&) noexcept = default;
LayeredWindow& LayeredWindow::operator=(LayeredWindow&&) noexcept = default;
LayeredWindow::~LayeredWindow() = default;

Result<void> LayeredWindow::resize(int width, int height) {
    // The new bitmap is made before the old one is touched, so a failure leaves the size and
    // picture as they were. The old picture is not copied over.
    Dib d = make_dib(impl_->screen.get(), width, height);
    if (!d.bitmap) return std::unexpected(win32::error(ERROR_NOT_ENOUGH_MEMORY));
    ::SelectObject(impl_->mem.get(), d.bitmap.get());
    impl_->dib = std::move(d);  // the old bitmap, no longer selected, is deleted
    impl_->w = width;
    impl_->h = height;
    return {};
}

int LayeredWindow::width() const { return impl_->w; }
int LayeredWindow::height() const { return impl_->h; }

// Four bytes a pixel with no gap between rows: 400 by 300 gives 480000 bytes. A span taken before
// resize() points into a deleted bitmap afterwards.
std::span<std::uint8_t> LayeredWindow::pixels() {
    ::GdiFlush();  // the bitmap is written directly: finish any GDI work on it first
    return {static_cast<std::uint8_t*>(impl_->dib.bits), std::size_t(impl_->w) * std::size_t(impl_->h) * 4};
}

Result<void> LayeredWindow::update(std::int32_t x, std::int32_t y, std::uint8_t alpha) {
    POINT pos{x, y}, src{0, 0};
    SIZE size{impl_->w, impl_->h};
    // AC_SRC_ALPHA uses each pixel's own alpha and expects colours already multiplied by it. The
    // alpha argument scales the whole picture on top: a pixel at 128 with alpha 128 ends near 64.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    if (!::UpdateLayeredWindow(impl_->wnd.get(), impl_->screen.get(), &pos, &size, impl_->mem.get(), &src, 0, &blend,
                               ULW_ALPHA))
        return std::unexpected(win32::last_error());
    return {};
}

void LayeredWindow::show() { ::ShowWindow(impl_->wnd.get(), SW_SHOWNOACTIVATE); }

// Empties the calling thread's queue and returns without waiting. Windows delivers messages to the
// thread that created the window, so pump() has to run there.
void LayeredWindow::pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace os
