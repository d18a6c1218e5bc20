// Named mutexes over CreateMutexW and OpenMutexW.
#include <windows.h>

#include "platform/os/mutex.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

struct NamedMutex::Held {
    win32::Handle mutex;
};

void NamedMutex::Release::operator()(Held* h) const { delete h; }

// The mutex is created unowned: holding the handle keeps the name in existence, and nobody waits
// on it here.
Result<NamedMutex> NamedMutex::create(std::string_view name) {
    win32::Handle m(::CreateMutexW(nullptr, FALSE, win32::wide(name).c_str()));
    if (!m) return std::unexpected(win32::last_error());
    // CreateMutexW also succeeds for an existing name and returns a handle to it; only the last
    // error tells the cases apart. Returning closes that extra handle.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return std::unexpected(win32::error(ERROR_ALREADY_EXISTS));
    NamedMutex out;
    out.held_.reset(new Held{std::move(m)});
    return out;
}

bool mutex_exists(std::string_view name) {
    // The temporary handle closes at once, so the check does not keep the mutex alive.
    return bool(win32::Handle(::OpenMutexW(SYNCHRONIZE, FALSE, win32::wide(name).c_str())));
}

}  // namespace os
