// The lock file over LockFileEx.
#include <windows.h>

#include "platform/os/file_lock.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

struct FileLock::Held {
    win32::FileHandle file;
    // Runs before the member closes the handle, so the unlock still has an open file. Offset and
    // length must match those given to LockFileEx.
    ~Held() {
        OVERLAPPED ov{};
        ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &ov);
    }
};

// Defined here because Held is complete only in this file.
void FileLock::Release::operator()(Held* h) const { delete h; }

namespace {

// Opens the lock file and takes the lock: `busy` when `wait` is false and another holder has it.
Result<win32::FileHandle> lock_file(const std::filesystem::path& path, bool wait, bool& busy) {
    busy = false;
    // Sharing everything lets other holders open the file too, so they meet at the lock and not at
    // the open. The file is created when missing and stays behind afterwards.
    win32::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return std::unexpected(win32::last_error());
    OVERLAPPED ov{};
    DWORD flags = wait ? LOCKFILE_EXCLUSIVE_LOCK : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (!::LockFileEx(f.get(), flags, 0, MAXDWORD, MAXDWORD, &ov)) {
        DWORD code = ::GetLastError();
        // Only a lock held elsewhere counts as busy; other failures stay errors.
        busy = !wait && (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING);
        return std::unexpected(win32::error(code));
    }
    return f;
}

}  // namespace

// Blocks until the lock is free. The lock belongs to the handle, so a second acquire on the same
// path in this process waits for the first as well.
Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    bool busy;
    auto f = lock_file(path, true, busy);
    if (!f) return std::unexpected(f.error());
    FileLock lock;
    lock.held_.reset(new Held{std::move(*f)});
    return lock;
}

// Three outcomes: a lock, an empty optional when another holder has it, or an error when the file
// could not be opened or locked.
Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path) {
    bool busy;
    auto f = lock_file(path, false, busy);
    if (!f) {
        if (busy) return std::optional<FileLock>();
        return std::unexpected(f.error());
    }
    FileLock lock;
    lock.held_.reset(new Held{std::move(*f)});
    return std::optional<FileLock>(std::move(lock));
}

}  // namespace os
