// The lock file over LockFileEx.
#include <windows.h>

#include "platform/os/file_lock.h"
#include "platform/win32/wide.h"

namespace os {

void FileLock::release() {
    if (h_ == invalid) return;
    auto h = reinterpret_cast<HANDLE>(h_);
    OVERLAPPED ov{};
    ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &ov);
    ::CloseHandle(h);
    h_ = invalid;
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
    OVERLAPPED ov{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov)) {
        auto e = win32::last_error();
        ::CloseHandle(h);
        return std::unexpected(e);
    }
    return FileLock(reinterpret_cast<std::intptr_t>(h));
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
    OVERLAPPED ov{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) {
        DWORD code = ::GetLastError();
        ::CloseHandle(h);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<FileLock>();
        return std::unexpected(win32::error(code));
    }
    return std::optional<FileLock>(FileLock(reinterpret_cast<std::intptr_t>(h)));
}

}  // namespace os
