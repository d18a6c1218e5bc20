// The parts of the WebView2 COM interface the framework uses, declared here from the runtime's ABI:
// each interface lists every method slot in order (slots we never call are placeholders named unused_*,
// answering E_NOTIMPL where we implement an interface ourselves), so that the vtables match the runtime's.
#pragma once
#include <objidl.h>
#include <cstdint>
#include <windows.h>

namespace wv2 {

// Filled in by the add_ calls to identify a registration. The matching remove_ slots are
// placeholders, so these declarations offer no way to take a handler off again.
struct Token {
    std::int64_t value;
};

// Alpha comes first, and the order is part of the ABI because the struct is passed by value: {255,
// 255, 0, 0} is opaque red.
struct Color {
    BYTE A, R, G, B;
};

// With this value a filter matches every kind of resource, so the URI pattern alone decides.
enum ResourceContext { resource_all = 0 };
enum MoveFocusReason { focus_programmatic = 0 };

struct Settings;
struct WebView;
struct Controller;
struct Environment;
struct Response;

// Fills one vtable slot: KV_SLOT(get_Source) declares unused_get_Source(). The names must differ,
// since a repeated name in a derived interface would override the earlier slot instead of adding
// one. A placeholder takes no arguments, whatever the real method takes, so to call one it must
// first be declared with its true signature.
#define KV_SLOT(n) \
    virtual HRESULT STDMETHODCALLTYPE unused_##n() { return E_NOTIMPL; }

// Handlers the framework implements: IUnknown and one Invoke.
struct EnvironmentCompleted : IUnknown {
    // Check result before using env. The pointer is borrowed for the call, so keeping it needs an
    // AddRef.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Environment* env) = 0;
};
struct ControllerCompleted : IUnknown {
    // Check result here too, and AddRef the controller to keep it. Its get_CoreWebView2 then leads
    // to the web view.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Controller* controller) = 0;
};
struct WebMessageArgs;
struct WebMessageReceived : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebMessageArgs* args) = 0;
};
struct ResourceRequestedArgs;
struct ResourceRequested : IUnknown {
    // Runs only for requests that match a filter. If no response is set, the request goes on as
    // usual.
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, ResourceRequestedArgs* args) = 0;
};
struct NavigationStartingArgs;
struct NavigationStarting : IUnknown {
    // The navigation waits for this call to return, so a decision to cancel has to be made inside
    // it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationStartingArgs* args) = 0;
};
struct NewWindowArgs;
struct NewWindowRequested : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NewWindowArgs* args) = 0;
};

struct Environment : IUnknown {
    // The return value tells only whether creation started. The controller comes later through the
    // handler, which needs the calling thread to pump messages.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ControllerCompleted* handler) = 0;
    // The headers are one string with lines separated by CR LF. The caller owns the reference
    // stored in *response and releases it after handing it to put_Response.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers, Response** response) = 0;
    KV_SLOT(get_BrowserVersionString);
    KV_SLOT(add_NewBrowserVersionAvailable);
    KV_SLOT(remove_NewBrowserVersionAvailable);
};

struct Controller : IUnknown {
    KV_SLOT(get_IsVisible);
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    KV_SLOT(get_Bounds);
    // The rectangle is relative to the parent's client area, so it has to be set again when the
    // parent is resized but not when it only moves.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    KV_SLOT(get_ZoomFactor);
    KV_SLOT(put_ZoomFactor);
    KV_SLOT(add_ZoomFactorChanged);
    KV_SLOT(remove_ZoomFactorChanged);
    KV_SLOT(SetBoundsAndZoomFactor);
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    KV_SLOT(add_MoveFocusRequested);
    KV_SLOT(remove_MoveFocusRequested);
    KV_SLOT(add_GotFocus);
    KV_SLOT(remove_GotFocus);
    KV_SLOT(add_LostFocus);
    KV_SLOT(remove_LostFocus);
    KV_SLOT(add_AcceleratorKeyPressed);
    KV_SLOT(remove_AcceleratorKeyPressed);
    KV_SLOT(get_ParentWindow);
    KV_SLOT(put_ParentWindow);
    // Call this when the parent window moves, so that the runtime can place its own pop-ups
    // correctly on the screen.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts the web view down at once instead of waiting for the last reference to go.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // The returned pointer carries a reference that the caller must release.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webview) = 0;
};

// Obtain this through QueryInterface with iid_controller2, not by a cast, as an older runtime may
// not support it. Its slots follow the 3 of IUnknown and the 23 of Controller, so counting from 0
// the getter is slot 26 and the setter 27.
struct Controller2 : Controller {
    KV_SLOT(get_DefaultBackgroundColor);
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color colour) = 0;
};

// Calls go by slot position, not by name. IUnknown takes slots 0 to 2, so get_Settings is 3,
// get_Source 4 and Navigate 5. Without the get_Source placeholder, Navigate would land on slot 4
// and call the wrong method. Never reorder or drop a line here.
struct WebView : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;
    KV_SLOT(get_Source);
    // Returns once the navigation has been started, not when the page has loaded.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    KV_SLOT(NavigateToString);
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStarting* handler, Token* token) = 0;
    KV_SLOT(remove_NavigationStarting);
    KV_SLOT(add_ContentLoading);
    KV_SLOT(remove_ContentLoading);
    KV_SLOT(add_SourceChanged);
    KV_SLOT(remove_SourceChanged);
    KV_SLOT(add_HistoryChanged);
    KV_SLOT(remove_HistoryChanged);
    KV_SLOT(add_NavigationCompleted);
    KV_SLOT(remove_NavigationCompleted);
    KV_SLOT(add_FrameNavigationStarting);
    KV_SLOT(remove_FrameNavigationStarting);
    KV_SLOT(add_FrameNavigationCompleted);
    KV_SLOT(remove_FrameNavigationCompleted);
    KV_SLOT(add_ScriptDialogOpening);
    KV_SLOT(remove_ScriptDialogOpening);
    KV_SLOT(add_PermissionRequested);
    KV_SLOT(remove_PermissionRequested);
    KV_SLOT(add_ProcessFailed);
    KV_SLOT(remove_ProcessFailed);
    // The script runs in each document created afterwards, before the page's own scripts, so add
    // it before navigating. The handler is typed loosely: pass null or an object with the
    // runtime's completion interface, as a bare IUnknown has no Invoke slot to call.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IUnknown* handler) = 0;
    KV_SLOT(RemoveScriptToExecuteOnDocumentCreated);
    KV_SLOT(ExecuteScript);
    KV_SLOT(CapturePreview);
    KV_SLOT(Reload);
    // The text must be valid JSON or the call fails. The page receives it already parsed.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    KV_SLOT(PostWebMessageAsString);
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceived* handler, Token* token) = 0;
    KV_SLOT(remove_WebMessageReceived);
    KV_SLOT(CallDevToolsProtocolMethod);
    KV_SLOT(get_BrowserProcessId);
    KV_SLOT(get_CanGoBack);
    KV_SLOT(get_CanGoForward);
    KV_SLOT(GoBack);
    KV_SLOT(GoForward);
    KV_SLOT(GetDevToolsProtocolEventReceiver);
    KV_SLOT(Stop);
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequested* handler, Token* token) = 0;
    KV_SLOT(remove_NewWindowRequested);
    KV_SLOT(add_DocumentTitleChanged);
    KV_SLOT(remove_DocumentTitleChanged);
    KV_SLOT(get_DocumentTitle);
    KV_SLOT(AddHostObjectToScript);
    KV_SLOT(RemoveHostObjectFromScript);
    KV_SLOT(OpenDevToolsWindow);
    KV_SLOT(add_ContainsFullScreenElementChanged);
    KV_SLOT(remove_ContainsFullScreenElementChanged);
    KV_SLOT(get_ContainsFullScreenElement);
    // Adding the handler is not enough: it hears nothing until AddWebResourceRequestedFilter has
    // named the URIs.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ResourceRequested* handler, Token* token) = 0;
    KV_SLOT(remove_WebResourceRequested);
    // The URI may contain the wildcards * and ?.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, ResourceContext context) = 0;
    KV_SLOT(RemoveWebResourceRequestedFilter);
    KV_SLOT(add_WindowCloseRequested);
    KV_SLOT(remove_WindowCloseRequested);
};

// Changed settings apply from the next navigation, so set them before calling Navigate.
struct Settings : IUnknown {
    KV_SLOT(get_IsScriptEnabled);
    KV_SLOT(put_IsScriptEnabled);
    KV_SLOT(get_IsWebMessageEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) = 0;
    KV_SLOT(get_AreDefaultScriptDialogsEnabled);
    KV_SLOT(put_AreDefaultScriptDialogsEnabled);
    KV_SLOT(get_IsStatusBarEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) = 0;
    KV_SLOT(get_AreDevToolsEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) = 0;
    KV_SLOT(get_AreDefaultContextMenusEnabled);
    KV_SLOT(put_AreDefaultContextMenusEnabled);
    KV_SLOT(get_AreHostObjectsAllowed);
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) = 0;
    KV_SLOT(get_IsZoomControlEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) = 0;
    KV_SLOT(get_IsBuiltInErrorPageEnabled);
    KV_SLOT(put_IsBuiltInErrorPageEnabled);
};

struct WebMessageArgs : IUnknown {
    // The runtime allocates the string and the caller frees it with CoTaskMemFree. The same holds
    // for the other LPWSTR* results in these interfaces.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    KV_SLOT(get_WebMessageAsJson);
    // Fails when the page posted something other than a string, so check the result before reading
    // *text.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

struct Request : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    KV_SLOT(put_Uri);
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    KV_SLOT(put_Method);
    KV_SLOT(get_Content);
    KV_SLOT(put_Content);
    KV_SLOT(get_Headers);
};

struct Response : IUnknown {};  // only handed back to the runtime

struct ResourceRequestedArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(Request** request) = 0;
    KV_SLOT(get_Response);
    // GetDeferral is only a placeholder, so the response has to be set before Invoke returns.
    virtual HRESULT STDMETHODCALLTYPE put_Response(Response* response) = 0;
    KV_SLOT(GetDeferral);
    KV_SLOT(get_ResourceContext);
};

struct NavigationStartingArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    KV_SLOT(get_IsUserInitiated);
    KV_SLOT(get_IsRedirected);
    KV_SLOT(get_RequestHeaders);
    KV_SLOT(get_Cancel);
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    KV_SLOT(get_NavigationId);
};

struct NewWindowArgs : IUnknown {
    KV_SLOT(get_Uri);
    KV_SLOT(put_NewWindow);
    KV_SLOT(get_NewWindow);
    // TRUE, with no window supplied, keeps the runtime from opening its own pop-up window.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

#undef KV_SLOT

// Interface ids the framework asks for or answers to.
inline constexpr GUID iid_controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
// The structs above carry no uuid attribute, so each id is tied to its interface by name alone and
// the compiler cannot catch a mismatched pair.
inline constexpr GUID iid_environment_completed = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID iid_controller_completed = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID iid_web_message_received = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID iid_resource_requested = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr GUID iid_navigation_starting = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID iid_new_window_requested = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};

// The exports of Microsoft's redistributable loader (WebView2Loader.dll), used only when one lies beside
// the program.
using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                      IUnknown* options, EnvironmentCompleted* handler);
using VersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

// The installed runtime's own entry point, exported by its client library (EmbeddedBrowserWebView.dll)
// and called by every loader: (true, the runtime kind, the user data folder or null, no options, the
// handler), answering asynchronously through the handler. Microsoft does not describe it; this is the
// one place that assumes its shape.
inline constexpr char client_entry_point[] = "CreateWebViewEnvironmentWithOptionsInternal";
// The int base fixes the width of the value passed to the entry point.
enum class RuntimeKind : int { installed = 0, fixed_version = 1 };
using CreateInternalFn = HRESULT(STDAPICALLTYPE*)(bool, RuntimeKind kind, PCWSTR user_data_folder, IUnknown* options,
                                                  EnvironmentCompleted* handler);

}  // namespace wv2
