// Named mutexes over CreateMutexW and OpenMutexW.
#include <windows.h>

#include "platform/os/mutex.h"
#include "platform/win32/wide.h"

namespace os {

void NamedMutex::release() {
    if (h_ == invalid) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(h_));
    h_ = invalid;
}

Result<NamedMutex> NamedMutex::create(std::string_view name) {
    HANDLE m = ::CreateMutexW(nullptr, FALSE, win32::wide(name).c_str());
    if (!m) return std::unexpected(win32::last_error());
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(m);
        return std::unexpected(win32::error(ERROR_ALREADY_EXISTS));
    }
    return NamedMutex(reinterpret_cast<std::intptr_t>(m));
}

bool mutex_exists(std::string_view name) {
    HANDLE m = ::OpenMutexW(SYNCHRONIZE, FALSE, win32::wide(name).c_str());
    if (!m) return false;
    ::CloseHandle(m);
    return true;
}

}  // namespace os
