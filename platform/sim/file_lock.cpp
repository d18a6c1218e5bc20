// The lock file over flock: each acquire opens its own description, so two locks in one process exclude
// each other as they do on Windows.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/file_lock.h"

namespace os {

void FileLock::release() {
    if (h_ == invalid) return;
    ::close(int(h_));  // closing the description releases the lock
    h_ = invalid;
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(error(errno == ENOENT ? PATH_NOT_FOUND : ACCESS_DENIED));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return std::unexpected(error(ACCESS_DENIED));
    }
    return FileLock(fd);
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(error(errno == ENOENT ? PATH_NOT_FOUND : ACCESS_DENIED));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) return std::optional<FileLock>();
        return std::unexpected(error(ACCESS_DENIED));
    }
    return std::optional<FileLock>(FileLock(fd));
}

}  // namespace os
