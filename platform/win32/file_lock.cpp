// The lock file over LockFileEx.
#include <windows.h>

#include "platform/os/file_lock.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

struct FileLock::Held {
    win32::FileHandle file;
    ~Held() {
        OVERLAPPED ov{};
        ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &ov);
    }
};

void FileLock::Release::operator()(Held* h) const { delete h; }

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    win32::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return std::unexpected(win32::last_error());
    OVERLAPPED ov{};
    if (!::LockFileEx(f.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov))
        return std::unexpected(win32::last_error());
    FileLock lock;
    lock.held_.reset(new Held{std::move(f)});
    return lock;
}

}  // namespace os
