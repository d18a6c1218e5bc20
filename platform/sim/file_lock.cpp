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

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(error(errno == ENOENT ? PATH_NOT_FOUND : ACCESS_DENIED));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return std::unexpected(error(ACCESS_DENIED));
    }
    FileLock lock;
    lock.held_.reset(new Held{fd});
    return lock;
}

}  // namespace os
