// The framework on Windows: a frameless window hosting WebView2, the page served from a fixed virtual
// origin out of the embedded files, the invoke channel over web messages, and the single-instance lock
// (a named mutex; a later start hands its arguments over by WM_COPYDATA to a message-only window).
#include <windows.h>
#include <dwmapi.h>
#include <windowsx.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/env.h"
#include "platform/os/frame.h"
#include "platform/win32/frame_window.h"
#include "platform/win32/handle.h"
#include "platform/win32/webview2.h"
#include "platform/win32/webview2_runtime.h"
#include "platform/win32/wide.h"

namespace os::frame {

namespace {

constexpr UINT msg_task = WM_APP + 0x40;  // lParam: a heap std::function<void()> to run on the window thread
// Marks a WM_COPYDATA as a handover; sender and receiver must use the same value, since
// instance_proc ignores others.
constexpr ULONG_PTR handover_tag = 0x4B4F5256;
// The closing slash matters to the prefix tests: without it a longer host name that begins the
// same way would pass. It also means that what follows the prefix is an asset path with no leading
// slash.
constexpr std::wstring_view page_origin = L"https://app.korvelin.localhost/";

// How this process makes its web view environment: through the installed runtime's own client library,
// or through a WebView2Loader.dll shipped beside the program.
struct Starter {
    // Set before the search, so a search that found nothing is not repeated either.
    bool looked = false;
    win32::Library library;  // stays loaded: the environment arrives asynchronously and lives on in it
    wv2::CreateInternalFn internal = nullptr;
    wv2::RuntimeKind kind = wv2::RuntimeKind::installed;
    wv2::CreateEnvironmentFn loader = nullptr;
    // At most one of the two entry points is set; build picks its call by which one it is.
    explicit operator bool() const { return internal || loader; }
};

// Shared by the window procedures, the WebView2 callbacks and the public functions. The web view
// objects belong to the window thread, so work from other threads reaches them through post. They
// are empty until WebView2's callbacks have run and again after WM_DESTROY, so users test them
// first.
struct State {
    Config config;
    Hooks hooks;
    HWND hwnd = nullptr;
    HWND instance = nullptr;
    DWORD thread = 0;
    Starter starter;
    win32::Com<wv2::Environment> env;
    win32::Com<wv2::Controller> controller;
    win32::Com<wv2::WebView> webview;
    win32::Icon icon;
    std::function<void(std::vector<std::string>, std::string)> on_second;
};

State& st() {
    static State* s = new State;  // lives until the process ends
    return *s;
}

// Runs fn at once on the window thread, otherwise queues it there. A call made on the window
// thread can therefore overtake tasks already queued from elsewhere. Nothing tells the caller when
// fn is dropped, which happens when there is no window or the message cannot be posted.
void post(std::function<void()> fn) {
    auto& s = st();
    if (s.hwnd && ::GetCurrentThreadId() == s.thread) {
        fn();
        return;
    }
    // Ownership passes to the message: main_proc frees the task after running it, and here it is
    // freed only when it was not posted.
    auto* task = new std::function<void()>(std::move(fn));
    if (!s.hwnd || !::PostMessageW(s.hwnd, msg_task, 0, reinterpret_cast<LPARAM>(task))) delete task;
}

// A text WebView2 hands out, freed here.
using CoText = win32::TaskMemory<wchar_t>;
std::wstring text_of(const CoText& p) { return p ? p.get() : L""; }

std::string hresult_text(const char* what, HRESULT hr) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (error 0x%08lX)", what, static_cast<unsigned long>(hr));
    return text;
}

[[noreturn]] void start_failed(const char* what, HRESULT hr) {
    // build() has returned already, so the failure cannot travel back as a value; it goes the way a
    // failed build goes
    if (auto& f = st().hooks.fatal) f(hresult_text(what, hr));
    ::ExitProcess(1);
}

// A COM handler around a function: IUnknown and one Invoke with the interface's signature.
template <class I, const GUID* Iid, class... A>
struct Handler final : I {
    // The count starts at one for the creator, so the Com wrapper made in handler() takes the
    // object over without another AddRef.
    explicit Handler(std::function<HRESULT(A...)> f) : fn(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, *Iid)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        ULONG n = --refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A... a) override { return fn(a...); }
    std::function<HRESULT(A...)> fn;
    std::atomic<ULONG> refs{1};
};

// The new handler with its first reference, which the caller gives back once it has handed the
// handler over (WebView2 keeps its own).
template <class I, const GUID* Iid, class... A, class F>
win32::Com<I> handler(F f) {
    return win32::Com<I>(new Handler<I, Iid, A...>(std::function<HRESULT(A...)>(std::move(f))));
}

// Falls back to the system's DPI while there is no window yet.
UINT dpi_of(HWND w) { return w ? ::GetDpiForWindow(w) : ::GetDpiForSystem(); }

int resize_border(HWND w) {
    UINT dpi = dpi_of(w);
    return ::GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

// The web view fills the window except a thin resize border round it (the border shows the window's own
// background, the page's colour), so that the edges still resize the window.
void place_webview() {
    auto& s = st();
    if (!s.controller) return;
    RECT r{};
    ::GetClientRect(s.hwnd, &r);
    // A maximised window cannot be resized by its edges, so the web view then gets the whole
    // client area. Otherwise a negative inflate shrinks it: with a border of 8, an 800 by 600 area
    // leaves 784 by 584 at (8, 8).
    if (!::IsZoomed(s.hwnd)) ::InflateRect(&r, -resize_border(s.hwnd), -resize_border(s.hwnd));
    s.controller->put_Bounds(r);
}

// May be called from any thread: the text is encoded on the caller's thread and only the sending
// is moved to the window thread. A reply that arrives after the web view has gone is dropped.
void reply(std::uint64_t id, const Reply& r) {
    auto text = win32::wide(codec::encode_reply(id, r));
    post([text = std::move(text)] {
        if (auto& w = st().webview) w->PostWebMessageAsJson(text.c_str());
    });
}

Reply window_op(std::string_view op) {
    HWND w = st().hwnd;
    // Posted and not sent, so the window is not destroyed while WebView2 is still inside the
    // callback that brought this command, and the reply goes out first.
    if (op == "close") ::PostMessageW(w, WM_CLOSE, 0, 0);
    else if (op == "minimize") ::ShowWindow(w, SW_MINIMIZE);
    else if (op == "toggle_maximize") ::ShowWindow(w, ::IsZoomed(w) ? SW_RESTORE : SW_MAXIMIZE);
    else if (op == "start_drag") {
        ::ReleaseCapture();
        ::SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    } else return std::unexpected(not_found(std::string("frame:") + std::string(op)));
    return json(nullptr);
}

void on_web_message(wv2::WebMessageArgs* args) {
    CoText src;
    if (FAILED(args->get_Source(src.put()))) return;
    if (!text_of(src).starts_with(page_origin)) return;  // only our own page may send commands
    CoText raw;
    if (FAILED(args->TryGetWebMessageAsString(raw.put()))) return;
    auto in = codec::decode_request(win32::narrow(text_of(raw)));
    // A message that cannot be decoded has no id to answer to, so it is dropped in silence.
    if (!in) return;
    auto id = in->id;
    // Window commands are answered here and do not reach the invoke hook, so a command of the
    // program with this prefix would not be seen.
    if (in->name.starts_with("frame:")) {
        reply(id, window_op(std::string_view(in->name).substr(6)));
        return;
    }
    // The responder holds just the id, so a hook can keep it and answer later from another thread;
    // reply finds the way back.
    Request call{std::move(in->name), std::move(in->args), in->args_too_deep, [id](Reply r) { reply(id, r); }};
    auto& hooks = st().hooks;
    // A hook that returns true takes on the answer, since nothing more is sent from here. False,
    // or no hook, gives the page a not-found error instead of a call that stays open.
    if (!hooks.invoke || !hooks.invoke(call)) call.respond(std::unexpected(not_found(call.name)));
}

void on_resource(wv2::ResourceRequestedArgs* args) {
    auto& s = st();
    win32::Com<wv2::Request> req;
    if (FAILED(args->get_Request(req.put())) || !req) return;
    CoText uri_raw;
    if (FAILED(req->get_Uri(uri_raw.put()))) return;
    auto uri = text_of(uri_raw);
    const Asset* a = nullptr;
    if (uri.starts_with(page_origin)) a = find_asset(s.config.assets, win32::narrow(uri.substr(page_origin.size())));
    // An address outside the origin, an unknown path and an asset that does not decode all end as
    // the same 404.
    auto bytes = a ? decode(*a) : std::nullopt;
    win32::Com<wv2::Response> res;
    if (bytes) {
        // The stream makes its own copy of the bytes, so the decoded buffer may go when this
        // function returns.
        win32::Com<IStream> stream(::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes->data()), UINT(bytes->size())));
        auto headers = win32::wide("Content-Type: " + std::string(a->mime) + "\r\nContent-Security-Policy: " +
                                   std::string(content_security_policy()) +
                                   "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store");
        if (stream) s.env->CreateWebResourceResponse(stream.get(), 200, L"OK", headers.c_str(), res.put());
    } else {
        s.env->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", res.put());
    }
    // Without a response set, WebView2 would go on with the request by itself.
    if (res) args->put_Response(res.get());
}

// Last step of the start, run from the controller's callback on the window thread. Settings,
// script, filter and event handlers all go in before Navigate, because the first page load already
// needs them.
void start_webview(wv2::Controller* controller) {
    auto& s = st();
    // The callback's pointer is only lent, so a reference is added to keep the controller beyond
    // it.
    s.controller = win32::Com<wv2::Controller>::add_ref(controller);
    win32::Com<wv2::Controller2> c2;
    if (SUCCEEDED(controller->QueryInterface(wv2::iid_controller2, c2.put_void())) && c2) {
        auto bg = s.config.background;
        // The structure's order is alpha, red, green, blue: a background of 0x102030 gives {255,
        // 0x10, 0x20, 0x30}. This and the window's brush use the same colour, so no other shows
        // before the page is drawn.
        c2->put_DefaultBackgroundColor({255, BYTE(bg >> 16), BYTE(bg >> 8), BYTE(bg)});
    }
    if (FAILED(controller->get_CoreWebView2(s.webview.put())) || !s.webview) start_failed("the web view", E_FAIL);
    win32::Com<wv2::Settings> settings;
    if (SUCCEEDED(s.webview->get_Settings(settings.put())) && settings) {
        // The invoke channel depends on this one; the settings after it switch off features of the
        // browser that the page does not use.
        settings->put_IsWebMessageEnabled(TRUE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
    }
    auto script = win32::wide(bridge_script());
    s.webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr);
    // Receives the registration number of each handler in turn. None is removed singly, so it is
    // overwritten and not kept; closing the controller ends them together.
    wv2::Token token{};
    s.webview->add_WebMessageReceived(
        handler<wv2::WebMessageReceived, &wv2::iid_web_message_received, wv2::WebView*, wv2::WebMessageArgs*>(
            [](wv2::WebView*, wv2::WebMessageArgs* a) {
                on_web_message(a);
                return S_OK;
            })
            .get(),
        &token);
    auto filter = std::wstring(page_origin) + L"*";
    // WebResourceRequested fires only for addresses that match a filter, so without this line
    // on_resource would not be called and the page would not load.
    s.webview->AddWebResourceRequestedFilter(filter.c_str(), wv2::resource_all);
    s.webview->add_WebResourceRequested(
        handler<wv2::ResourceRequested, &wv2::iid_resource_requested, wv2::WebView*, wv2::ResourceRequestedArgs*>(
            [](wv2::WebView*, wv2::ResourceRequestedArgs* a) {
                on_resource(a);
                return S_OK;
            })
            .get(),
        &token);
    // the page never leaves its origin, and opens no windows of its own (links go through commands)
    s.webview->add_NavigationStarting(
        handler<wv2::NavigationStarting, &wv2::iid_navigation_starting, wv2::WebView*, wv2::NavigationStartingArgs*>(
            [](wv2::WebView*, wv2::NavigationStartingArgs* a) {
                CoText uri;
                if (SUCCEEDED(a->get_Uri(uri.put())) && !text_of(uri).starts_with(page_origin)) a->put_Cancel(TRUE);
                return S_OK;
            })
            .get(),
        &token);
    s.webview->add_NewWindowRequested(
        handler<wv2::NewWindowRequested, &wv2::iid_new_window_requested, wv2::WebView*, wv2::NewWindowArgs*>(
            [](wv2::WebView*, wv2::NewWindowArgs* a) {
                a->put_Handled(TRUE);
                return S_OK;
            })
            .get(),
        &token);
    place_webview();
    controller->put_IsVisible(TRUE);
    auto start = std::wstring(page_origin) + win32::wide(s.config.start_page);
    s.webview->Navigate(start.c_str());
}

// Messages arrive while CreateWindowExW is still running, when s.hwnd is null and there is no
// controller. That is why cases use w or test the controller, and why build stores the
// configuration before it makes the window. WM_CLOSE is left to the default handling, which
// destroys the window and so leads to WM_DESTROY.
LRESULT CALLBACK main_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto& s = st();
    switch (msg) {
        case WM_NCCALCSIZE:
            if (wp) {  // no title bar or frame: the page draws its own; a maximised window keeps off-screen edges
                // A maximised window reaches past the monitor by its border on each side;
                // shrinking the client area by as much keeps the page's edges on screen.
                if (::IsZoomed(w)) {
                    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
                    int b = resize_border(w);
                    ::InflateRect(&p->rgrc[0], -b, -b);
                }
                return 0;
            }
            break;
        case WM_NCHITTEST: {
            if (::IsZoomed(w)) return HTCLIENT;
            // The signed macros are needed because a monitor left of or above the primary has
            // negative coordinates.
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT r{};
            ::GetWindowRect(w, &r);
            int b = resize_border(w);
            // For a window from 100 to 900 with a border of 8, x from 100 to 107 is left and 892
            // to 899 is right. Corners are tested before sides, since a point in a corner is in
            // both bands.
            bool left = pt.x < r.left + b, right = pt.x >= r.right - b, top = pt.y < r.top + b, bottom = pt.y >= r.bottom - b;
            if (top && left) return HTTOPLEFT;
            if (top && right) return HTTOPRIGHT;
            if (bottom && left) return HTBOTTOMLEFT;
            if (bottom && right) return HTBOTTOMRIGHT;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
            if (top) return HTTOP;
            if (bottom) return HTBOTTOM;
            return HTCLIENT;
        }
        case WM_GETMINMAXINFO: {
            auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
            // Sent before the window is finished, so the DPI comes from w and not from the state.
            auto min = win32::frame::min_size(s.config, dpi_of(w));
            mm->ptMinTrackSize = {min.cx, min.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            // The system suggests a rectangle already scaled for the new monitor; the resulting
            // WM_SIZE places the web view again.
            auto* r = reinterpret_cast<RECT*>(lp);
            ::SetWindowPos(w, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            place_webview();
            return 0;
        case WM_MOVE:
            // The web view is not told of the move otherwise, and its pop-ups and menus would open
            // at the old place.
            if (s.controller) s.controller->NotifyParentWindowPositionChanged();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE && s.controller) s.controller->MoveFocus(wv2::focus_programmatic);
            break;
        case msg_task: {
            // Takes ownership back from post, so the task is freed even if it throws.
            std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
            (*task)();
            return 0;
        }
        case WM_DESTROY:
            // the closed web view lets go of the page's handlers; everything it handed out goes back too
            if (s.controller) s.controller->Close();
            s.webview.reset();
            s.controller.reset();
            s.env.reset();
            ::PostQuitMessage(0);
            return 0;
    }
    return ::DefWindowProcW(w, msg, wp, lp);
}

// Runs in the first copy of the program while the later copy waits in SendMessageTimeoutW, so
// on_second should return quickly. The data is valid only during this message, which is why it is
// decoded into strings of its own before it is passed on.
LRESULT CALLBACK instance_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        std::vector<std::string> args;
        std::string cwd;
        // The tag is checked first, then the size, up to 1048576 bytes, and only then is the
        // content decoded.
        if (cd && cd->dwData == handover_tag && cd->cbData <= (1u << 20) &&
            codec::decode_handover(std::string_view(static_cast<const char*>(cd->lpData), cd->cbData), args, cwd)) {
            if (auto& f = st().on_second) f(std::move(args), std::move(cwd));
        }
        return TRUE;
    }
    return ::DefWindowProcW(w, msg, wp, lp);
}

std::wstring instance_title(const std::string& id) { return win32::wide(id); }

// A null module gives a null function, so callers can pass the result of a failed load and test
// once.
template <class F>
F proc(HMODULE m, const char* name) {
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(m, name))) : nullptr;
}

// A DLL by its full path; what it needs comes from its own folder or the system folder.
win32::Library load_from(const std::filesystem::path& dll) {
    return win32::Library(::LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// Found once per process. The installed runtime comes first; Microsoft's loader beside the program is the
// fallback for a runtime whose client library has not the entry point we expect.
Starter& starter() {
    auto& g = st().starter;
    if (g.looked) return g;
    g.looked = true;
    if (auto runtime = win32::webview2::find()) {
        auto lib = load_from(runtime->client);
        // When the entry point is missing, lib goes out of scope, the DLL is unloaded and the
        // search goes on to the loader.
        if (auto create = proc<wv2::CreateInternalFn>(lib.get(), wv2::client_entry_point)) {
            g.library = std::move(lib);
            g.internal = create;
            g.kind = runtime->kind;
            return g;
        }
    }
    auto lib = load_from(os::exe_dir() / L"WebView2Loader.dll");
    auto version = proc<wv2::VersionFn>(lib.get(), "GetAvailableCoreWebView2BrowserVersionString");
    auto create = proc<wv2::CreateEnvironmentFn>(lib.get(), "CreateCoreWebView2EnvironmentWithOptions");
    CoText v;
    // The loader can be present on a machine without a runtime, so it counts only when it reports
    // a version that is not empty.
    if (version && create && SUCCEEDED(version(nullptr, v.put())) && v && *v.get()) {
        g.library = std::move(lib);
        g.loader = create;
    }
    return g;
}

}  // namespace

}  // namespace os::frame

namespace win32::frame {

// The configuration holds sizes for 96 DPI, which is 100 percent: a minimum width of 800 becomes
// 1200 at 144 DPI.
SIZE min_size(const os::frame::Config& config, UINT dpi) {
    return {::MulDiv(config.min_width, int(dpi), 96), ::MulDiv(config.min_height, int(dpi), 96)};
}

HWND create_main_window(const os::frame::Config& config) {
    HINSTANCE hinst = ::GetModuleHandleW(nullptr);
    static HBRUSH background = nullptr;
    WNDCLASSEXW wc{};
    // The class is registered once and outlives a window, so another call reuses it with its brush
    // and icons. After registration the brush belongs to the class and must not be deleted.
    if (!::GetClassInfoExW(hinst, main_class, &wc)) {
        auto bg = config.background;
        background = ::CreateSolidBrush(RGB(bg >> 16 & 0xFF, bg >> 8 & 0xFF, bg & 0xFF));
        wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = os::frame::main_proc;
        wc.hInstance = hinst;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        // the program's icon resource, at the sizes the title bar, the taskbar and Alt+Tab ask for
        wc.hIcon = static_cast<HICON>(::LoadImageW(hinst, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                                   ::GetSystemMetrics(SM_CYICON), LR_SHARED));
        wc.hIconSm = static_cast<HICON>(::LoadImageW(hinst, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                     LR_SHARED));
        wc.lpszClassName = main_class;
        if (!::RegisterClassExW(&wc)) return nullptr;
    }
    // centred on the primary monitor's work area, at the configuration's size for that monitor's DPI
    UINT dpi = ::GetDpiForSystem();
    int w = ::MulDiv(config.width, int(dpi), 96), h = ::MulDiv(config.height, int(dpi), 96);
    // Stays in force if the work area cannot be read; the window then starts at (0, 0).
    RECT work{0, 0, w, h};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // In a work area 1920 wide, a window of 1280 starts at 320. One wider than the area would give
    // a negative offset, so max holds it at the left edge.
    int x = work.left + std::max(0, int((work.right - work.left - w) / 2));
    int y = work.top + std::max(0, int((work.bottom - work.top - h) / 2));
    auto title = win32::wide(config.title);
    // Keeps the ordinary window style, so the system still offers resizing, snapping and
    // minimising although WM_NCCALCSIZE takes the frame away. It is created hidden; Window::show
    // displays it.
    HWND hwnd = ::CreateWindowExW(0, main_class, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr, hinst,
                                  nullptr);
    if (!hwnd) return nullptr;
    // The frame change forced after this makes the system send WM_NCCALCSIZE with a true wParam,
    // which is when main_proc removes the frame.
    MARGINS shadow{0, 0, 1, 0};  // keeps the system's drop shadow on the frameless window
    ::DwmExtendFrameIntoClientArea(hwnd, &shadow);
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return hwnd;
}

// Expects width * height * 4 bytes, a size that Window::set_icon checks. The caller owns the
// returned icon and has to destroy it; null means that a step failed.
HICON icon_from_rgba(const std::uint8_t* rgba, int width, int height) {
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof bi;
    bi.bV5Width = width;
    bi.bV5Height = -height;  // top-down rows
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_BITFIELDS;
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    win32::Gdi<HBITMAP> colour;
    {
        win32::ScreenDC dc(::GetDC(nullptr));
        colour.reset(::CreateDIBSection(dc.get(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    if (!colour) return nullptr;
    // The memory belongs to the bitmap and is valid as long as colour is. Rows of four-byte pixels
    // need no padding, so one loop over all pixels is enough.
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0, n = std::size_t(width) * std::size_t(height); i < n; ++i) {
        // Red and blue change places, as the masks above put blue in the lowest byte: 11 22 33 FF
        // becomes 33 22 11 FF.
        out[4 * i + 0] = rgba[4 * i + 2];
        out[4 * i + 1] = rgba[4 * i + 1];
        out[4 * i + 2] = rgba[4 * i + 0];
        out[4 * i + 3] = rgba[4 * i + 3];
    }
    win32::Gdi<HBITMAP> mask(::CreateBitmap(width, height, 1, 1, nullptr));
    if (!mask) return nullptr;
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = colour.get();
    ii.hbmMask = mask.get();
    return ::CreateIconIndirect(&ii);  // the icon has copies of both bitmaps
}

}  // namespace win32::frame

namespace os::frame {

// The result says that there is a window, not that the title has changed: from another thread the
// change is still queued. The same holds for show, unminimise and focus.
bool Window::set_title(const std::string& title) const {
    post([t = win32::wide(title)] { ::SetWindowTextW(st().hwnd, t.c_str()); });
    return st().hwnd != nullptr;
}

std::optional<std::string> Window::title() const {
    HWND w = st().hwnd;
    if (!w) return std::nullopt;
    // One more than the length, for the terminating zero that the call writes. From another thread
    // both calls wait for the window thread to answer, so it must be handling messages.
    std::wstring t(std::size_t(::GetWindowTextLengthW(w)) + 1, L'\0');
    t.resize(std::size_t(::GetWindowTextW(w, t.data(), int(t.size()))));
    return win32::narrow(t);
}

bool Window::set_icon(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height) const {
    // The limits are tested before the multiplication, which then is at most 4096 * 4096 * 4 =
    // 67108864 and cannot overflow.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || rgba.size() != width * height * 4) return false;
    // Held by a shared pointer because std::function needs something it can copy. If post drops
    // the task, the last pointer destroys the icon.
    auto icon = std::make_shared<win32::Icon>(win32::frame::icon_from_rgba(rgba.data(), int(width), int(height)));
    if (!*icon) return false;
    post([icon] {
        auto& s = st();
        ::SendMessageW(s.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon->get()));
        ::SendMessageW(s.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon->get()));
        s.icon = std::move(*icon);  // the one shown before goes
    });
    return true;
}

std::optional<bool> Window::is_visible() const {
    HWND w = st().hwnd;
    // The stored handle is not cleared when the window is destroyed, so its validity is asked for
    // as well.
    if (!w || !::IsWindow(w)) return std::nullopt;
    return ::IsWindowVisible(w) != FALSE;
}

std::optional<Rect> Window::outer_rect() const {
    RECT r{};
    HWND w = st().hwnd;
    if (!w || !::GetWindowRect(w, &r)) return std::nullopt;
    // In screen coordinates; left and top can be negative on a monitor beside the primary, so only
    // width and height are unsigned.
    return Rect{r.left, r.top, std::uint32_t(r.right - r.left), std::uint32_t(r.bottom - r.top)};
}

bool Window::show() const {
    post([] { ::ShowWindow(st().hwnd, SW_SHOW); });
    return st().hwnd != nullptr;
}

bool Window::unminimise() const {
    post([] {
        // Restoring a window that is maximised would shrink it, so this acts only on a minimised
        // one.
        if (::IsIconic(st().hwnd)) ::ShowWindow(st().hwnd, SW_RESTORE);
    });
    return st().hwnd != nullptr;
}

bool Window::focus() const {
    post([] {
        auto& s = st();
        ::SetForegroundWindow(s.hwnd);
        // The foreground window is the outer one; the keyboard goes to the page only after this.
        if (s.controller) s.controller->MoveFocus(wv2::focus_programmatic);
    });
    return st().hwnd != nullptr;
}

std::optional<Window> window(std::string_view label) {
    if (label != "main" || !st().hwnd) return std::nullopt;
    return Window{};
}

// The payload is encoded before this returns, so the caller need not keep it. True means that the
// event was passed on; one sent before the web view exists is lost.
bool emit(std::string_view name, const json& payload) {
    if (!st().hwnd) return false;
    post([text = win32::wide(codec::encode_event(name, payload))] {
        if (auto& w = st().webview) w->PostWebMessageAsJson(text.c_str());
    });
    return true;
}

// Call it on the thread that later calls run, since the window made here gets its messages from
// that loop. In a later copy it does not return: the process ends once the handover is done or
// given up.
void single_instance(const std::filesystem::path&, const std::string& id, const std::vector<std::string>& args,
                     std::function<void(std::vector<std::string>, std::string)> on_second) {
    auto& s = st();
    auto name = win32::wide("Local\\" + id);
    win32::Handle m(::CreateMutexW(nullptr, FALSE, name.c_str()));
    // Read straight after the mutex call, before another call can change the last error. If no
    // mutex could be made, the process goes on as the first copy.
    bool running = m && ::GetLastError() == ERROR_ALREADY_EXISTS;
    auto title = instance_title(id);
    if (running) {
        // Closed at once so that this copy does not keep the name alive while it waits.
        m.reset();
        std::error_code ec;
        auto cwd = win32::narrow(std::filesystem::current_path(ec).wstring());
        auto text = codec::encode_handover(args, cwd);
        // The mutex exists a little before the window does, so the search is repeated: 100 tries
        // with 100 ms between them are about 10 seconds, plus up to 5 for each send that gets no
        // answer.
        for (int tries = 0; tries < 100; ++tries) {  // the first may still be starting
            if (HWND target = ::FindWindowExW(HWND_MESSAGE, nullptr, win32::frame::instance_class, title.c_str())) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(target, &pid);
                ::AllowSetForegroundWindow(pid);  // so that the running copy may bring its window forward
                COPYDATASTRUCT cd{handover_tag, DWORD(text.size()), text.data()};
                DWORD_PTR result = 0;
                if (::SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd), SMTO_ABORTIFHUNG, 5000, &result))
                    break;
            }
            ::Sleep(100);
        }
        ::ExitProcess(0);
    }
    (void)m.release();  // the mutex handle stays open for the life of the process; a later start finds this window
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = instance_proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = win32::frame::instance_class;
    ::RegisterClassExW(&wc);
    // Set before the window exists, so the first handover already finds it.
    s.on_second = std::move(on_second);
    s.instance = ::CreateWindowExW(0, win32::frame::instance_class, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
}

// Returns before the web view is there: the callbacks below run from the message loop in run, so
// their failures go to start_failed. State is filled in before the window is made, because
// main_proc and post read it from the first message on.
Result<void> build(const Config& config, Hooks hooks) {
    auto& s = st();
    s.config = config;
    s.hooks = std::move(hooks);
    s.thread = ::GetCurrentThreadId();
    // WebView2 needs a single-threaded apartment with a message loop; a thread already set up
    // differently fails here.
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return std::unexpected(win32::error(DWORD(hr)));
    // Looked for before the window is made, so a missing runtime leaves no empty window behind.
    auto& go = starter();
    if (!go) return std::unexpected(os::Error{ERROR_MOD_NOT_FOUND, "no WebView2 runtime was found"});
    s.hwnd = win32::frame::create_main_window(config);
    if (!s.hwnd) return std::unexpected(win32::last_error());

    // sounds at start-up play before the user has touched the page
    if (!os::env("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))
        ::SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--autoplay-policy=no-user-gesture-required");
    auto profile = (config.data_dir / "WebView2").wstring();
    // Two steps follow each other: the environment arrives and asks for a controller, then the
    // controller arrives and start_webview takes over. WebView2 holds both handlers meanwhile, so
    // the local references may end with their scopes.
    auto created = handler<wv2::EnvironmentCompleted, &wv2::iid_environment_completed, HRESULT, wv2::Environment*>(
        [](HRESULT result, wv2::Environment* env) -> HRESULT {
            if (FAILED(result) || !env) start_failed("WebView2 did not start", result);
            auto& s = st();
            s.env = win32::Com<wv2::Environment>::add_ref(env);
            auto ready = handler<wv2::ControllerCompleted, &wv2::iid_controller_completed, HRESULT, wv2::Controller*>(
                [](HRESULT r, wv2::Controller* c) -> HRESULT {
                    if (FAILED(r) || !c) start_failed("the web view did not start", r);
                    start_webview(c);
                    return S_OK;
                });
            HRESULT made = env->CreateCoreWebView2Controller(s.hwnd, ready.get());
            if (FAILED(made)) start_failed("the web view did not start", made);
            return S_OK;
        });
    if (go.internal) {
        // the loader's own override of the user data folder, which the runtime's entry point leaves to it
        auto data = os::env("WEBVIEW2_USER_DATA_FOLDER");
        if (data && !data->empty()) profile = win32::wide(*data);
        hr = go.internal(true, go.kind, profile.c_str(), nullptr, created.get());
    } else {
        hr = go.loader(nullptr, profile.c_str(), nullptr, created.get());
    }
    if (FAILED(hr)) return std::unexpected(os::Error{DWORD(hr), hresult_text("WebView2 did not start", hr)});
    // The window exists by now but the page does not, so events emitted from the hook itself do
    // not reach it.
    if (s.hooks.setup) s.hooks.setup();
    return {};
}

int run() {
    MSG m;
    // WM_QUIT gives 0 and an error gives -1; both end the loop.
    while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
    auto& s = st();
    s.webview.reset();  // when the loop ended without the window's destruction
    s.controller.reset();
    // The COM objects must be released before CoUninitialize, after which their code may no longer
    // be there.
    s.env.reset();
    ::CoUninitialize();
    return int(m.wParam);
}

void exit(int code) {
    // Writes out buffered output of all open streams first, since the process ends on the next
    // line without unwinding.
    std::fflush(nullptr);
    ::ExitProcess(UINT(code));
}

// Uses the same cached search as build, so a runtime installed after the first call is not noticed
// until the program starts again.
bool runtime_installed() { return bool(starter()); }

void set_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time, so a Windows without this function still starts the program. The
    // setting has to be made before the first window.
    static const auto set = win32::system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext");
    if (set) set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per-monitor aware, version 2
}

void message_box(const std::string& caption, const std::string& text) {
    // With this variable set, even to an empty text, the message goes to standard error and
    // nothing waits for a click.
    if (os::env("KORVELIN_NO_DIALOGS")) {
        auto line = caption + ": " + text + "\n";
        DWORD n = 0;
        HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
        // A windowed program may have no standard error at all, in which case the text is dropped.
        if (err && err != INVALID_HANDLE_VALUE) ::WriteFile(err, line.data(), DWORD(line.size()), &n, nullptr);
        return;
    }
    ::MessageBoxW(nullptr, win32::wide(text).c_str(), win32::wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

Claim claim_mutex(const std::string& name) {
    win32::Handle m(::CreateMutexW(nullptr, FALSE, win32::wide(name).c_str()));
    if (!m) return Claim::failed;
    // The wrapper closes this handle on return, so a refused claim does not prolong the other
    // holder's name. A second claim of the same name within one process is refused too, because
    // the first handle is still open.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return Claim::taken;
    (void)m.release();  // the handle stays open: the system releases it when the process ends
    return Claim::claimed;
}

}  // namespace os::frame
