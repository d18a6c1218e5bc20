// A stand-in for the WebView2 runtime's client library (EmbeddedBrowserWebView.dll) in the Windows
// tests: our own COM objects behind the interfaces the framework uses (environment, controller, web
// view, settings, resource requests, web messages, navigation), answering through the framework's
// completion handlers on its window thread as the runtime does. In place of a page it plays one visit:
// it loads the start page through the resource handler, sends commands as the page's bridge script
// would, checks the answers, tries to leave the page and closes the window.
//
// Every check lands in "standin.log" in the user data folder it is given, ending with one verdict line
// when the program ends: "standin: passed N checks" or "standin: FAILED k of N checks". The objects it
// made and the handlers it was given must all be released by then.
//
// The same DLL also serves as a WebView2Loader.dll (its two exports), for the program's fallback.
// KORVELIN_STANDIN_FAIL=create|environment|controller makes that step fail.
#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/webview2.h"

namespace {

using json = nlohmann::json;

// Converts in two calls: the first returns the byte count, the second fills a string of that size.
// The length is passed explicitly, so the view needs no terminator and none is counted. Empty
// input returns early because the API treats a length of zero as an error.
std::string utf8(std::wstring_view w) {
    if (w.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The reverse of utf8, by the same two calls; here the count is in UTF-16 units, so a character
// outside the basic plane takes two.
std::wstring wide(std::string_view s) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Copies the text into memory from the COM task allocator, as the getters' out parameters require:
// whoever receives it frees it with CoTaskMemFree. Three characters take four wchar_t, the last
// for the terminator. Null means the allocation failed, which the callers turn into E_OUTOFMEMORY.
LPWSTR co_text(std::wstring_view w) {
    auto* p = static_cast<wchar_t*>(::CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
    if (!p) return nullptr;
    std::memcpy(p, w.data(), w.size() * sizeof(wchar_t));
    p[w.size()] = L'\0';
    return p;
}

// ---- the log and the checks ----

std::wstring log_path;
// Counted even while log_path is empty and nothing can be written. The leak check in verdict is
// included in the total.
int checks = 0, failed = 0;

// Opens, appends and closes for each line, so what was logged stays in the file however the
// program ends. Until create_environment has set log_path, and whenever the file cannot be opened,
// the line is dropped silently.
void log(const std::string& line) {
    if (log_path.empty()) return;
    HANDLE f = ::CreateFileW(log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD n = 0;
    ::WriteFile(f, text.data(), DWORD(text.size()), &n, nullptr);
    ::CloseHandle(f);
}

void check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) ++failed;
    log((ok ? "ok: " : "FAILED: ") + what);
}

std::optional<std::string> fail_at() {
    wchar_t buf[64];
    DWORD n = ::GetEnvironmentVariableW(L"KORVELIN_STANDIN_FAIL", buf, 64);
    // The call returns the length without the terminator when the value fits, the size it needs
    // when it does not, and 0 when the variable is missing or empty. A value of 63 characters is
    // therefore the longest accepted; at 64 or more the buffer holds nothing usable.
    if (n == 0 || n >= 64) return std::nullopt;
    return utf8(std::wstring_view(buf, n));
}

// ---- work on the window thread, later, as the runtime answers ----

constexpr UINT msg_step = WM_APP + 7;
HWND steps_window = nullptr;
std::map<UINT_PTR, std::function<void()>> steps;  // by the id its message or timer carries
// Counts up and is not reused, so a message or timer whose step is already gone finds nothing in
// the map instead of running another step.
UINT_PTR next_step = 1;

LRESULT CALLBACK steps_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == msg_step || msg == WM_TIMER) {
        // A window timer keeps firing until it is killed, and each step is meant to run once.
        if (msg == WM_TIMER) ::KillTimer(w, wp);
        auto it = steps.find(wp);
        if (it != steps.end()) {
            // The step leaves the map before it runs, so it can queue further steps or pump
            // messages without being found again. The references it captured are given back when
            // it goes out of scope here.
            auto step = std::move(it->second);
            steps.erase(it);
            step();
        }
        return 0;
    }
    return ::DefWindowProcW(w, msg, wp, lp);
}

// Queues a step for the thread that made the hidden window, and returns before the step runs. The
// window is made on first use and gets its messages through that thread's own message loop, so
// nothing happens until the program pumps messages. The map and the counter have no lock: all
// calls must come from that one thread.
void later(std::function<void()> fn, UINT delay_ms = 0) {
    if (!steps_window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = steps_proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KorvelinStandInRuntime";
        ::RegisterClassW(&wc);
        // A message-only window is never shown and gets no broadcasts, so it does not disturb the
        // program's own window.
        steps_window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         wc.hInstance, nullptr);
    }
    UINT_PTR id = next_step++;
    steps[id] = std::move(fn);
    // With a delay the id travels as the timer id, without one as the message's wParam; steps_proc
    // finds either in wp.
    if (delay_ms) ::SetTimer(steps_window, id, delay_ms, nullptr);
    else ::PostMessageW(steps_window, msg_step, id, 0);
}

// ---- COM objects of ours ----

std::atomic<int> alive{0};
// Splits the total by kind, so that verdict can name what was left over.
std::map<std::string, int> alive_by_kind;

// A private id by which the runtime recognises its own objects when the program hands them back.
constexpr GUID iid_own = {0x6b6f7276, 0x656c, 0x696e, {0x73, 0x74, 0x61, 0x6e, 0x64, 0x69, 0x6e, 0x31}};

// Supplies the IUnknown part for one interface and counts living objects. An object is born with
// one reference, which belongs to whoever called new; wrapping it in a Ref without the add flag
// takes that reference over. Objects must be made with new, because the last Release deletes them.
template <class I>
struct Object : I {
    explicit Object(std::string kind) : kind_(std::move(kind)) {
        ++alive;
        ++alive_by_kind[kind_];
    }
    // Virtual because Release deletes through this base; the derived destructors drop handlers and
    // check streams.
    virtual ~Object() {
        --alive;
        --alive_by_kind[kind_];
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, iid_own) || also(riid)) {
            *out = static_cast<I*>(this);
            // The reference added here belongs to the caller, who must release it.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ no longer exists once the object is deleted.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    virtual bool also(REFIID) { return false; }

private:
    std::string kind_;
    std::atomic<ULONG> refs_{1};
};

// An owned reference to a COM object (ours or the program's).
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // Without add, q's existing reference is taken over, as for a new object or the result of
    // QueryInterface. With add, a borrowed pointer such as a handler argument gets a reference of
    // its own. Mixing the two up leaks the object or frees it too early.
    explicit Ref(T* q, bool add = false) : p(q) {
        if (p && add) p->AddRef();
    }
    Ref(const Ref& o) : p(o.p) {
        if (p) p->AddRef();
    }
    // The parameter is already a counted copy; after the swap it carries the old pointer, which
    // its destructor releases. Assigning a Ref to itself works for the same reason.
    Ref& operator=(Ref o) {
        std::swap(p, o.p);
        return *this;
    }
    ~Ref() { reset(); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    // Gives up the reference and says how many others are left.
    ULONG reset() {
        ULONG n = 0;
        // The pointer is cleared before Release runs, so code reached from a destructor sees an
        // empty Ref and cannot release twice.
        if (p) n = std::exchange(p, nullptr)->Release();
        return n;
    }
};

// A handler the program gave us: once we let go, nobody else may hold it.
template <class H>
void release_handler(Ref<H>& h, const std::string& what) {
    // An empty slot adds no check, so dropping the handlers a second time changes nothing. The
    // check below relies on the count Release returns, which COM offers for testing only.
    if (!h) return;
    check(h.reset() == 0, what + " is released once the runtime lets go of it");
}

// A null pointer becomes an empty string, since building a wstring from null is undefined.
std::wstring text(LPCWSTR p) { return p ? std::wstring(p) : std::wstring(); }

struct Settings final : Object<wv2::Settings> {
    Settings() : Object("settings") {}
    // Holds the last value put under each name. Reading a name that was never put through
    // operator[] gives false.
    std::map<std::string, bool> puts;
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override { return set("web messages", on); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return set("status bar", on); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override { return set("developer tools", on); }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) override { return set("host objects", on); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return set("zoom", on); }
    HRESULT set(const char* name, BOOL on) {
        puts[name] = on != FALSE;
        return S_OK;
    }
};

struct Response final : Object<wv2::Response> {
    // The stream is borrowed from the caller, so it gets an added reference; the program still has
    // to release its own.
    Response(IStream* s, int code, std::wstring why, std::wstring head)
        : Object("response"), stream(s, true), status(code), reason(std::move(why)), headers(std::move(head)) {}
    ~Response() override {
        // Passes only if the program gave up its reference before the response died. A response
        // without a stream adds no check.
        if (stream) check(stream.reset() == 0, "the content stream of a response is the runtime's alone");
    }
    Ref<IStream> stream;
    int status;
    std::wstring reason, headers;

    std::string body() {
        std::string out;
        if (!stream) return out;
        LARGE_INTEGER zero{};
        // Rewinds first, because the program may have left the position at the end after writing,
        // and so that body can be called again.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        char buf[4096];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) out.append(buf, got);
        return out;
    }
    // Finds a header by name, ignoring case, and returns its value without leading spaces. For
    // "Content-Type: text/html" the colon is at 12, the length of the name, and the value starts
    // at 13. A missing header gives nullopt, which is different from one with an empty value.
    std::optional<std::string> header(std::string_view name) {
        auto all = utf8(headers);
        std::size_t at = 0;
        while (at <= all.size()) {
            auto end = all.find("\r\n", at);
            auto line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            auto colon = line.find(':');
            // The prefix comparison alone would let "Content-Type" match "Content-Type-X: a";
            // requiring the colon right after the name (12, not 14) rules that out.
            if (colon != std::string::npos && _strnicmp(line.c_str(), std::string(name).c_str(), name.size()) == 0 &&
                colon == name.size()) {
                auto v = line.substr(colon + 1);
                while (!v.empty() && v.front() == ' ') v.erase(v.begin());
                return v;
            }
            // The last line may lack its line break. If it has one, a final empty line is looked
            // at, which has no colon and matches nothing.
            if (end == std::string::npos) break;
            at = end + 2;
        }
        return std::nullopt;
    }
};

struct Request final : Object<wv2::Request> {
    explicit Request(std::wstring u) : Object("request"), uri(std::move(u)) {}
    std::wstring uri;
    // The caller owns the returned text. The assignment inside the condition sets *out to null
    // when allocation fails, so it is never left undefined.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return (*out = co_text(uri)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return (*out = co_text(L"GET")) ? S_OK : E_OUTOFMEMORY; }
};

struct ResourceArgs final : Object<wv2::ResourceRequestedArgs> {
    explicit ResourceArgs(std::wstring uri) : Object("resource request"), request(new Request(std::move(uri))) {}
    Ref<Request> request;
    Ref<Response> response;
    HRESULT STDMETHODCALLTYPE get_Request(wv2::Request** out) override {
        // An out parameter carries a reference of its own, so the program's release does not take
        // the one held in request.
        request->AddRef();
        *out = request.p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(wv2::Response* r) override {
        Response* own = nullptr;
        // Accepts only an object that answers to iid_own, so a null or a response made elsewhere
        // is refused. The interface pointer is written straight into a Response pointer, which
        // needs both to share one address; single inheritance from the interface keeps it so.
        if (!r || FAILED(r->QueryInterface(iid_own, reinterpret_cast<void**>(&own)))) return E_INVALIDARG;
        response = Ref<Response>(own);  // the reference QueryInterface gave
        return S_OK;
    }
};

struct MessageArgs final : Object<wv2::WebMessageArgs> {
    MessageArgs(std::wstring s, std::wstring t) : Object("web message"), source(std::move(s)), message(std::move(t)) {}
    std::wstring source, message;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return (*out = co_text(source)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        return (*out = co_text(message)) ? S_OK : E_OUTOFMEMORY;
    }
};

struct NavigationArgs final : Object<wv2::NavigationStartingArgs> {
    explicit NavigationArgs(std::wstring u) : Object("navigation"), uri(std::move(u)) {}
    std::wstring uri;
    // Starts false, so a handler that does nothing lets the navigation go ahead.
    bool cancel = false;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return (*out = co_text(uri)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL c) override {
        cancel = c != FALSE;
        return S_OK;
    }
};

struct NewWindowArgs final : Object<wv2::NewWindowArgs> {
    NewWindowArgs() : Object("new window") {}
    bool handled = false;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override {
        handled = h != FALSE;
        return S_OK;
    }
};

struct WebView;
// Declared early because Navigate queues the visit, while the visit needs the complete WebView.
void visit(WebView* view, std::wstring start);

// Plays the browser side. The program's calls are recorded in scripts, filters, settings and
// posted, and its handlers are kept; fetch, send and navigation_cancelled then call those handlers
// directly, and answer searches what was posted back.
struct WebView final : Object<wv2::WebView> {
    explicit WebView(HWND p) : Object("web view"), parent(p), settings(new Settings) {}
    // Covers a view that was never closed. After Close the slots are already empty and this adds
    // no checks.
    ~WebView() override { drop_handlers(); }
    HWND parent;
    Ref<Settings> settings;
    std::vector<std::wstring> scripts, filters;
    std::vector<std::string> posted;  // what the program posted to the page, in order
    Ref<wv2::WebMessageReceived> on_message;
    Ref<wv2::ResourceRequested> on_resource;
    Ref<wv2::NavigationStarting> on_navigation;
    Ref<wv2::NewWindowRequested> on_new_window;
    bool closed = false;
    int navigations = 0;

    HRESULT STDMETHODCALLTYPE get_Settings(wv2::Settings** out) override {
        settings->AddRef();
        *out = settings.p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (closed) return E_ABORT;
        ++navigations;
        auto start = text(uri);
        // Keeps the view alive until the queued visit has run, even if the program lets go of it
        // meanwhile. The address is copied too, since the caller's buffer is only good for this
        // call.
        Ref<WebView> self(this, true);
        later([self, start] { visit(self.p, start); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(wv2::NavigationStarting* h, wv2::Token* t) override {
        return keep(on_navigation, h, t);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IUnknown*) override {
        // The script is stored, not executed; visit only looks for the bridge's marker in it.
        scripts.push_back(text(script));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR message) override {
        if (closed) return E_ABORT;
        // Kept as text and parsed later by answer, so a malformed message does not raise an error
        // inside the program's call.
        posted.push_back(utf8(text(message)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(wv2::WebMessageReceived* h, wv2::Token* t) override {
        return keep(on_message, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(wv2::NewWindowRequested* h, wv2::Token* t) override {
        return keep(on_new_window, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(wv2::ResourceRequested* h, wv2::Token* t) override {
        return keep(on_resource, h, t);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, wv2::ResourceContext) override {
        filters.push_back(text(uri));
        return S_OK;
    }

    // Stores a handler with a reference of its own, which drop_handlers later gives back. A second
    // handler of the same kind fails the check and replaces the first. The token is just a nonzero
    // value, as nothing here removes a handler by token.
    template <class H>
    HRESULT keep(Ref<H>& slot, H* h, wv2::Token* t) {
        if (!h || !t) return E_INVALIDARG;
        check(!slot, "one handler of each kind is added");
        slot = Ref<H>(h, true);
        t->value = 1;
        return S_OK;
    }
    void drop_handlers() {
        release_handler(on_message, "the web message handler");
        release_handler(on_resource, "the resource handler");
        release_handler(on_navigation, "the navigation handler");
        release_handler(on_new_window, "the new window handler");
    }

    bool filtered(const std::wstring& uri) const {
        for (auto& f : filters) {
            auto star = f.find(L'*');
            if (star == std::wstring::npos ? uri == f : uri.compare(0, star, f, 0, star) == 0) return true;
        }
        return false;
    }
    // The program's answer to a page request (nothing when it is not ours to serve).
    Ref<Response> fetch(const std::wstring& uri) {
        if (!on_resource || !filtered(uri)) return {};
        Ref<ResourceArgs> args(new ResourceArgs(uri));
        // The handler answers during this call: a response put after Invoke returns would be
        // missed. If it puts none, the returned Ref is empty.
        on_resource->Invoke(this, args.p);
        return args->response;
    }
    bool navigation_cancelled(const std::wstring& uri) {
        // With no handler nobody can object, so the navigation counts as allowed.
        if (!on_navigation) return false;
        Ref<NavigationArgs> args(new NavigationArgs(uri));
        on_navigation->Invoke(this, args.p);
        return args->cancel;
    }
    void send(const std::wstring& source, const json& message) {
        if (!on_message) return;
        // The message travels as JSON text, the form TryGetWebMessageAsString hands out, and the
        // source is whatever origin the caller wants to pretend.
        Ref<MessageArgs> args(new MessageArgs(source, wide(message.dump())));
        on_message->Invoke(this, args.p);
    }
    // The answer the program posted for a request id.
    std::optional<json> answer(std::uint64_t id) const {
        for (auto& p : posted) {
            // Parsing without exceptions turns bad text into a value that is not an object, and
            // the loop skips it. Messages without an id are skipped as well, and the first match
            // wins.
            auto j = json::parse(p, nullptr, false);
            if (j.is_object() && j.contains("id") && j["id"] == id) return j;
        }
        return std::nullopt;
    }
};

struct Controller final : Object<wv2::Controller2> {
    explicit Controller(HWND parent) : Object("controller"), view(new WebView(parent)) {}
    Ref<WebView> view;
    bool visible = false, bounds_set = false;
    std::optional<wv2::Color> background;
    // The extra id must be answered because the program can ask for the second controller
    // interface; both ids lead to the same object.
    bool also(REFIID riid) override { return IsEqualGUID(riid, wv2::iid_controller2); }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        visible = v != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override {
        bounds_set = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(wv2::MoveFocusReason) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv2::WebView** out) override {
        // A closed controller hands out no view, though the object itself lives on while
        // references remain.
        if (view->closed) return E_ABORT;
        view->AddRef();
        *out = view.p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(wv2::Color c) override {
        background = c;
        return S_OK;
    }
};

struct Environment final : Object<wv2::Environment> {
    Environment() : Object("environment") {}
    int controllers = 0;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, wv2::ControllerCompleted* handler) override;
    // The new response starts with one reference, which passes to the caller through out. Reason
    // and headers are copied, and a null for either becomes empty text.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        wv2::Response** out) override {
        if (!out) return E_POINTER;
        *out = new Response(content, status, text(reason), text(headers));
        return S_OK;
    }
};

Ref<Controller> the_controller;  // the runtime's own hold on the window's controller, until Close

HRESULT Environment::CreateCoreWebView2Controller(HWND parent, wv2::ControllerCompleted* handler) {
    if (!handler) return E_INVALIDARG;
    wchar_t cls[64] = L"";
    ::GetClassNameW(parent, cls, 64);
    check(::IsWindow(parent) && std::wstring(cls) == L"KorvelinWindow", "the web view's parent is the program's window");
    // Checked during the call, before any page exists; await_answers later checks that the window
    // has become visible.
    check(!::IsWindowVisible(parent), "the window is hidden while the page loads");
    check(::GetClassLongPtrW(parent, GCLP_HICON) != 0 && ::GetClassLongPtrW(parent, GCLP_HICONSM) != 0,
          "the window has the program's icon, large and small");
    ++controllers;
    Ref<wv2::ControllerCompleted> done(handler, true);
    bool fail = fail_at() == "controller";
    // Answers only after this call has returned, as a handler may count on. The lambda is mutable
    // because release_handler empties the captured Ref.
    later([done, parent, fail]() mutable {
        if (fail) {
            log("controller: failing as asked");
            done->Invoke(E_FAIL, nullptr);
            return;
        }
        Ref<Controller> c(new Controller(parent));
        // A second reference, held until Close. The local one ends with this step, so after that
        // the program's own reference and this one keep the controller alive.
        the_controller = c;
        done->Invoke(S_OK, c.p);
        // The creating call has returned by now and its own Ref is gone, so this captured copy is
        // the runtime's last. The count reaches zero only if the program kept no reference either.
        release_handler(done, "the controller-completed handler");
    });
    return S_OK;
}

HRESULT Controller::Close() {
    // A second Close does nothing, so its checks are counted once.
    if (view->closed) return S_OK;
    log("controller: closed");
    // Request 5 is the frame:close that await_answers sends last; its answer must already be in
    // posted when the window goes down.
    auto closing = view->answer(5);
    check(closing && closing->contains("ok"), "the window's close request was answered before it closed");
    // Set before the handlers go, so that a call coming back in from their destructors finds the
    // view closed.
    view->closed = true;
    view->drop_handlers();
    // the runtime keeps nothing of a closed window; the program's references are its own to give back
    the_controller.reset();
    // No member is touched after the reset above, which may have dropped the last reference to
    // this object.
    return S_OK;
}

// ---- the visit: what a page and its bridge script do, checked step by step ----

constexpr wchar_t origin[] = L"https://app.korvelin.localhost/";

// Ends a visit that cannot go on: the reason counts as a failed check and the window is asked to
// close. The message is posted, not sent, so the current step finishes first.
void finish(WebView* v, const std::string& why) {
    if (!why.empty()) check(false, why);
    ::PostMessageW(v->parent, WM_CLOSE, 0, 0);  // the program must still close cleanly
}

void await_answers(Ref<WebView> v, std::chrono::steady_clock::time_point deadline);

// Runs as a queued step after Navigate. It asks permission for the start page, fetches it and some
// of its files, checks what the program set up beforehand, then sends the requests and leaves
// their answers to await_answers.
void visit(WebView* v, std::wstring start) {
    Ref<WebView> self(v, true);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    check(start.rfind(origin, 0) == 0, "the start page is on the page's own origin: " + utf8(start));
    check(!v->navigation_cancelled(start), "the start page's navigation is allowed");

    auto page = v->fetch(start);
    check(bool(page), "the start page is served through the resource handler");
    // The checks below dereference the page, so the visit cannot continue without one.
    if (!page) return finish(v, "no start page");
    check(page->status == 200, "the start page answers 200");
    auto type = page->header("Content-Type").value_or("");
    check(type.rfind("text/html", 0) == 0, "the start page is HTML (" + type + ")");
    auto csp = page->header("Content-Security-Policy").value_or("");
    check(csp.find("default-src 'none'") != std::string::npos && csp.find("script-src 'self'") != std::string::npos,
          "the start page carries the content security policy (" + csp + ")");
    // A missing header is nullopt, which does not equal the text, so absence fails the check too.
    check(page->header("X-Content-Type-Options") == "nosniff", "the start page is not sniffed");
    check(page->body().find("<title>Korvelin</title>") != std::string::npos, "the start page is Korvelin's");

    auto script = v->fetch(std::wstring(origin) + L"app.js");
    check(script && script->status == 200 && script->header("Content-Type").value_or("").find("javascript") !=
                                                 std::string::npos && !script->body().empty(),
          "the page's script is served");
    auto font = v->fetch(std::wstring(origin) + L"fonts/figtree-400.woff2?v=2");
    // Every WOFF2 file begins with the four bytes "wOF2", so this shows that the font itself came
    // back and not an error page under the same type.
    check(font && font->status == 200 && font->header("Content-Type") == "font/woff2" &&
              font->body().rfind("wOF2", 0) == 0,
          "a font is served with its query left out");
    auto missing = v->fetch(std::wstring(origin) + L"no-such-file.js");
    // Asks for no stream at all, which is stricter than a stream with nothing in it.
    check(missing && missing->status == 404 && !missing->stream, "an unknown file answers 404 with no body");

    bool bridge = false;
    for (auto& s : v->scripts) bridge = bridge || s.find(L"__KORVELIN__") != std::wstring::npos;
    check(bridge, "the bridge script runs on every document");
    check(v->settings->puts["web messages"] && !v->settings->puts["developer tools"] && !v->settings->puts["host objects"] &&
              !v->settings->puts["status bar"] && !v->settings->puts["zoom"],
          "the settings: web messages on; developer tools, host objects, status bar and zoom off");

    // what the bridge script sends: a request id, a name and an argument object
    v->send(L"https://elsewhere.example/", {{"id", 90}, {"name", "boot"}, {"args", json::object()}});
    // Requests 1 to 4 are matched to their answers by id, so the program may answer them in any
    // order. Request 90, sent before them from a foreign origin, must get none.
    v->send(start, {{"id", 1}, {"name", "boot"}, {"args", json::object()}});
    v->send(start, {{"id", 2}, {"name", "ready"}, {"args", {{"logo", {120, 90, 30}}}}});
    // Differs from request 1 only in its capital letter, so it shows that command names are
    // matched exactly.
    v->send(start, {{"id", 3}, {"name", "Boot"}, {"args", json::object()}});
    v->send(start, {{"id", 4}, {"name", "set_sound"}, {"args", json::object()}});
    await_answers(self, std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

// Polls for the four answers. At the first id still missing it queues itself again in 50 ms and
// returns to the message loop, because waiting here would block the window thread. With a limit of
// 30 s that makes about 600 rounds at most.
void await_answers(Ref<WebView> v, std::chrono::steady_clock::time_point deadline) {
    for (std::uint64_t id : {1, 2, 3, 4}) {
        if (v->answer(id)) continue;
        // The limit is looked at only when an answer is missing, so answers that arrived by the
        // last round still count.
        if (std::chrono::steady_clock::now() > deadline) return finish(v.p, "no answer to request " + std::to_string(id));
        later([v, deadline] { await_answers(v, deadline); }, 50);
        return;
    }
    // The loop ends only when all four ids have an answer, so these can be dereferenced.
    auto boot = v->answer(1), ready = v->answer(2), unknown = v->answer(3), bad = v->answer(4);
    check(boot->contains("ok") && (*boot)["ok"].is_object(), "boot is answered with its record: " + boot->dump());
    check(ready->contains("ok") && (*ready)["ok"].is_null(), "ready is answered (from a worker) with null");
    check(unknown->value("err", "") == "Command Boot not found", "an unknown name is refused: " + unknown->dump());
    check(bad->value("err", "").rfind("invalid args `on` for command `set_sound`", 0) == 0,
          "a missing argument is refused: " + bad->dump());
    // Request 90 went out before the others, so it has had at least as long to be answered as they
    // had.
    check(!v->answer(90), "a message from another origin is not answered");
    check(::IsWindowVisible(v->parent) != FALSE, "the window is shown once the page is ready");
    wchar_t title[64] = L"";
    ::GetWindowTextW(v->parent, title, 64);
    log("window title: " + utf8(title));
    // Either an icon set on the window or the class's small icon is enough.
    check(::SendMessageW(v->parent, WM_GETICON, ICON_SMALL2, 0) != 0 || ::GetClassLongPtrW(v->parent, GCLP_HICONSM) != 0,
          "the window shows an icon");

    check(v->navigation_cancelled(L"https://example.com/"), "navigation away from the page is cancelled");
    Ref<NewWindowArgs> nw(new NewWindowArgs);
    // handled starts false, so the check below also fails if the program never added this handler.
    if (v->on_new_window) v->on_new_window->Invoke(v.p, nw.p);
    check(nw->handled, "a new window of the page's is refused");

    // Sent last, since the program closes its window in response. Its answer is checked in
    // Controller::Close, not here.
    v->send(origin + std::wstring(L"index.html"), {{"id", 5}, {"name", "frame:close"}, {"args", json::object()}});
}

// ---- entry points ----

HRESULT create_environment(const char* how, PCWSTR data_folder, wv2::EnvironmentCompleted* handler) {
    if (!handler) return E_POINTER;
    std::wstring data = text(data_folder);
    if (!data.empty()) {
        std::error_code ec;
        // Failure is not reported here: if the folder cannot be made, the log cannot be opened and
        // its lines are dropped.
        std::filesystem::create_directories(std::filesystem::path(data), ec);
        log_path = (std::filesystem::path(data) / L"standin.log").wstring();
        ::DeleteFileW(log_path.c_str());
    }
    log(std::string("entry: ") + how);
    // Looks up the module that contains this very function, so the log shows which copy of the DLL
    // was loaded. The flag for an unchanged count means the handle needs no release.
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&create_environment), &self);
    wchar_t file[MAX_PATH] = L"";
    ::GetModuleFileNameW(self, file, MAX_PATH);
    log("loaded from: " + utf8(file));
    log("user data folder: " + utf8(data));
    auto fail = fail_at();
    // Fails the call itself and never invokes the handler, unlike "environment", which returns
    // S_OK and reports the failure through the handler.
    if (fail == "create") return E_FAIL;
    Ref<wv2::EnvironmentCompleted> done(handler, true);
    bool fail_env = fail == "environment";
    later([done, fail_env]() mutable {
        if (fail_env) {
            done->Invoke(E_FAIL, nullptr);
            return;
        }
        Ref<Environment> env(new Environment);
        // The program must add its own reference during this call if it wants to keep the
        // environment, as the local one ends with the step.
        done->Invoke(S_OK, env.p);
        release_handler(done, "the environment-completed handler");
    });
    return S_OK;
}

// Writes the closing lines when the DLL goes away. Objects still held by the_controller or by a
// step that never ran count as left over. If no data folder was ever given there is no log and
// nothing to report.
void verdict() {
    if (log_path.empty()) return;
    // This check joins the count before the verdict line is built: after 40 earlier checks the
    // line speaks of 41.
    check(alive == 0, "every object of the runtime was released (" + std::to_string(alive.load()) + " left)");
    for (auto& [kind, n] : alive_by_kind)
        if (n) log("  left: " + std::to_string(n) + " " + kind);
    log(failed ? "standin: FAILED " + std::to_string(failed) + " of " + std::to_string(checks) + " checks"
               : "standin: passed " + std::to_string(checks) + " checks");
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool first, wv2::RuntimeKind kind, PCWSTR data_folder, IUnknown* options, wv2::EnvironmentCompleted* handler) {
    // The arguments go into the entry line of the log only; they do not change what is created.
    // Kind 0 with a true first argument and no options reads "runtime, kind 0".
    auto how = std::string("runtime, kind ") + std::to_string(int(kind)) + (first ? "" : ", first argument false") +
               (options ? ", with options" : "");
    return create_environment(how.c_str(), data_folder, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR data_folder, IUnknown* options, wv2::EnvironmentCompleted* handler) {
    // The browser folder is noted but not used, since this DLL plays the runtime itself.
    auto how = std::string("loader") + (browser_folder ? ", with a browser folder" : "") + (options ? ", with options" : "");
    return create_environment(how.c_str(), data_folder, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = co_text(L"120.0.2210.91");
    return *version ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Detach comes both when the library is freed and when the process ends. It runs under the
    // loader lock, so work done here must not load libraries or wait for other threads.
    if (reason == DLL_PROCESS_DETACH) verdict();
    return TRUE;
}

}  // extern "C"
