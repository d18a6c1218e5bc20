// The lock file over flock: each acquire opens its own description, so two locks in one process exclude
// each other as they do on Windows.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/file_lock.h"

namespace os {

struct FileLock::Held {
    int fd;
    ~Held() { ::close(fd); }  // closing the description releases the lock
};

void FileLock::Release::operator()(Held* h) const { delete h; }

namespace {

// Opens the lock file and takes the lock: nothing when `wait` is false and another holder has it.
Result<int> lock_fd(const std::filesystem::path& path, bool wait, bool& busy) {
    busy = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(error(errno == ENOENT ? PATH_NOT_FOUND : ACCESS_DENIED));
    while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        busy = !wait && errno == EWOULDBLOCK;
        ::close(fd);
        return std::unexpected(error(ACCESS_DENIED));
    }
    return fd;
}

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    bool busy;
    auto fd = lock_fd(path, true, busy);
    if (!fd) return std::unexpected(fd.error());
    FileLock lock;
    lock.held_.reset(new Held{*fd});
    return lock;
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path) {
    bool busy;
    auto fd = lock_fd(path, false, busy);
    if (!fd) {
        if (busy) return std::optional<FileLock>();
        return std::unexpected(fd.error());
    }
    FileLock lock;
    lock.held_.reset(new Held{*fd});
    return std::optional<FileLock>(std::move(lock));
}

}  // namespace os
