// The notification-area icon, its pop-up menu, the foreground window and its hook, process priority.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/os/foreground.h"
#include "platform/os/priority.h"
#include "platform/os/tray.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::tray {

namespace {

// The shell knows an icon by its window and id together, so remove must be given the same pair as
// add.
NOTIFYICONDATAW icon_data(wnd::Handle w, std::uint32_t id) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = reinterpret_cast<HWND>(w);
    d.uID = id;
    return d;
}

}  // namespace

bool add(wnd::Handle w, std::uint32_t id, std::uint32_t callback, std::string_view tip) {
    auto d = icon_data(w, id);
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = callback;
    // Icon resource 1 of the executable, at the small icon size. LR_SHARED leaves the handle to
    // the system, so it must not be destroyed here.
    d.hIcon = HICON(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    auto t = win32::wide(tip);
    // szTip holds 128 characters including the null, so a tip of 200 is cut to 127.
    std::size_t n = std::min<std::size_t>(t.size(), 127);
    std::copy_n(t.data(), n, d.szTip);
    d.szTip[n] = L'\0';
    return ::Shell_NotifyIconW(NIM_ADD, &d) != 0;
}

void remove(wnd::Handle w, std::uint32_t id) {
    auto d = icon_data(w, id);
    ::Shell_NotifyIconW(NIM_DELETE, &d);
}

// Blocks until the menu closes, then returns the id of the chosen item. A dismissed menu gives 0,
// so an item with id 0 could not be told from no choice.
std::uint32_t menu(wnd::Handle owner, std::span<const Item> items) {
    win32::Menu m(::CreatePopupMenu());
    if (!m) return 0;
    for (auto& i : items) ::AppendMenuW(m.get(), MF_STRING, i.id, win32::wide(i.text).c_str());
    POINT at{};
    ::GetCursorPos(&at);
    // The owner has to be in the foreground before the menu opens, or a click elsewhere would not
    // close it.
    HWND w = reinterpret_cast<HWND>(owner);
    ::SetForegroundWindow(w);
    return std::uint32_t(::TrackPopupMenu(m.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, w, nullptr));
}

}  // namespace os::tray

namespace os::front {

namespace {

// The hook's callbacks by hook handle (the event procedure is called with the handle).
std::mutex hooks_mu;
// Created on first use. Hold hooks_mu for as long as the returned reference is in use.
std::vector<std::pair<HWINEVENTHOOK, Callback>>& hooks() {
    static std::vector<std::pair<HWINEVENTHOOK, Callback>> v;
    return v;
}

void CALLBACK on_event(HWINEVENTHOOK h, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    // The callback is copied out under the lock and called after its release, so it can call hook
    // or unhook without deadlocking.
    Callback cb = nullptr;
    {
        std::lock_guard lock(hooks_mu);
        for (auto& [k, c] : hooks())
            if (k == h) cb = c;
    }
    if (cb) cb();
}

}  // namespace

Front foreground() {
    Front f;
    HWND w = ::GetForegroundWindow();
    // Windows may report no foreground window for a moment while activation passes from one window
    // to another.
    if (!w) return f;
    f.exists = true;
    f.shell = w == ::GetShellWindow();
    f.minimised = ::IsIconic(w) != 0;
    f.visible = ::IsWindowVisible(w) != 0;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    f.pid = pid;
    wchar_t cls[64] = {};
    int n = ::GetClassNameW(w, cls, 64);
    f.cls = win32::narrow(std::wstring_view(cls, std::size_t(std::max(n, 0))));
    RECT r{};
    // The size comes from the edges: left 100 and right 900 give a width of 800.
    if (::GetWindowRect(w, &r)) f.rect = wnd::Area{r.left, r.top, r.right - r.left, r.bottom - r.top};
    return f;
}

std::uintptr_t hook(Callback on_change) {
    // Held until the entry is stored, so on_event cannot look up the new handle before its
    // callback is listed.
    std::lock_guard lock(hooks_mu);
    // Out-of-context events arrive through the message loop of the thread that calls this, so that
    // thread must keep pumping messages.
    HWINEVENTHOOK h = ::SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, on_event, 0, 0,
                                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!h) return 0;
    hooks().push_back({h, on_change});
    return std::uintptr_t(h);
}

// Windows requires the thread that set the hook to remove it.
void unhook(std::uintptr_t h) {
    auto k = reinterpret_cast<HWINEVENTHOOK>(h);
    ::UnhookWinEvent(k);
    std::lock_guard lock(hooks_mu);
    std::erase_if(hooks(), [&](auto& e) { return e.first == k; });
}

}  // namespace os::front

namespace os::proc {

bool lower_priority() { return ::SetPriorityClass(::GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS) != 0; }

bool throttle_execution_speed() {
    // Windows 8 and later (the throttling class itself from Windows 10 1709): looked up, never imported
    using Fn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    // Looked up once; a null result is kept too, so later calls return false at once.
    static const Fn fn = win32::system_function<Fn>(L"kernel32.dll", "SetProcessInformation");
    if (!fn) return false;
    // Field order follows the Windows structure. The control mask picks the policy and the state
    // mask switches it on: control 1 with state 0 would turn throttling off.
    struct {
        ULONG version, control, state;
    } s{1, 1, 1};  // PROCESS_POWER_THROTTLING_CURRENT_VERSION, EXECUTION_SPEED in both masks
    constexpr int process_power_throttling = 4;  // ProcessPowerThrottling
    return fn(::GetCurrentProcess(), process_power_throttling, &s, sizeof s) != 0;
}

}  // namespace os::proc
