// Installer files on the simulated platform: real Linux files, failures in Windows' codes and words. A
// file without its owner's write bit is read-only, as on Windows: it cannot be written or replaced (also
// not by root, which Linux would let through); a file held with flock(2) cannot be replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/installer_files.h"
#include "platform/sim/posix_error.h"

namespace os {

struct HeldFile::Held {
    int fd;
    ~Held() { ::close(fd); }
};

void HeldFile::Release::operator()(Held* h) const { delete h; }

Result<HeldFile> HeldFile::open(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(from_errno(errno));
    HeldFile f;
    f.held_.reset(new Held{fd});
    return f;
}

Result<std::size_t> HeldFile::read(std::span<char> buf) {
    if (!held_) return std::unexpected(from_errno(EBADF));
    while (true) {
        auto n = ::read(held_->fd, buf.data(), buf.size());
        if (n >= 0) return std::size_t(n);
        if (errno != EINTR) return std::unexpected(from_errno(errno));
    }
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
    if (read_only(path)) return std::unexpected(error(ACCESS_DENIED));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(from_errno(errno));
    int err = 0;
    for (std::size_t done = 0; done < bytes.size() && !err;) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        done += std::size_t(n);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(path.c_str());
        return std::unexpected(from_errno(err));
    }
    return {};
}

Result<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (read_only(to)) return std::unexpected(error(ACCESS_DENIED));
    // a file another open file holds a flock(2) lock on is in use, as a file Windows cannot replace
    // because a program has it open without delete sharing
    int held = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held >= 0) {
        bool busy = ::flock(held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(held);
        if (busy) return std::unexpected(error(SHARING_VIOLATION));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(from_errno(errno));
    return {};
}

}  // namespace os
