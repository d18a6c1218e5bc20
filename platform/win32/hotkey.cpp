// The thread's message queue: a thread timer and hotkeys without a window.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/os/hotkey.h"
#include "platform/win32/wide.h"

namespace os::hotkey {

// Lets a thread sleep until a hotkey or a periodic timer fires. Both are registered without a
// window, so their messages land in the queue of the registering thread: build, use and destroy a
// Queue on that one thread. The ids kept here let the destructor undo every registration still
// standing.
struct Queue::Impl {
    UINT_PTR timer = 0;
    std::vector<std::uint32_t> ids;
};

Queue::Queue(std::chrono::milliseconds period) : impl_(std::make_unique<Impl>()) {
    MSG m;
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue before anything is posted
    impl_->timer = ::SetTimer(nullptr, 0, UINT(period.count()), nullptr);
}

Queue::~Queue() {
    for (auto id : impl_->ids) ::UnregisterHotKey(nullptr, int(id));
    if (impl_->timer) ::KillTimer(nullptr, impl_->timer);
}

bool Queue::ok() const { return impl_->timer != 0; }

Result<void> Queue::add(std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk) {
    if (!::RegisterHotKey(nullptr, int(id), UINT(modifiers), UINT(vk))) return std::unexpected(win32::last_error());
    impl_->ids.push_back(id);
    return {};
}

void Queue::remove(std::uint32_t id) {
    ::UnregisterHotKey(nullptr, int(id));
    std::erase(impl_->ids, id);
}

Event Queue::wait() {
    MSG m;
    while (true) {
        BOOL r = ::GetMessageW(&m, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the wait. Messages other
        // than hotkeys and timers are dropped undispatched.
        if (r < 1) return Event::ended;
        if (m.message == WM_HOTKEY) return Event::hotkey;
        if (m.message == WM_TIMER) return Event::timer;
    }
}

}  // namespace os::hotkey

namespace os::hotkey {

// WM_HOTKEY goes to the given window, and no Queue records the id, so unregistering is left to the
// caller.
Result<void> add_for(std::uintptr_t window, std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk) {
    if (!::RegisterHotKey(reinterpret_cast<HWND>(window), int(id), UINT(modifiers), UINT(vk)))
        return std::unexpected(win32::last_error());
    return {};
}

}  // namespace os::hotkey
