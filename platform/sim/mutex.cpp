// Named mutexes of the simulated PC: one lock file per name in the drive's "mutexes" folder (where the
// framework's claim_mutex keeps its own), locked with flock while a process holds the name.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/os/mutex.h"
#include "platform/sim/machine.h"

namespace os {

namespace {

std::filesystem::path lock_file(std::string_view name) {
    std::string file;
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return sim::drive_path("mutexes") / file;
}

int open_lock(std::string_view name) {
    auto path = lock_file(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

struct NamedMutex::Held {
    int fd;
    ~Held() { ::close(fd); }
};

void NamedMutex::Release::operator()(Held* h) const { delete h; }

Result<NamedMutex> NamedMutex::create(std::string_view name) {
    int fd = open_lock(name);
    if (fd < 0) return std::unexpected(error(ACCESS_DENIED));
    // mutex_exists locks the file for an instant too; only a lock still held after a short while is
    // another holder
    for (int tries = 0;; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            NamedMutex out;
            out.held_.reset(new Held{fd});
            return out;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (tries == 20) {
            ::close(fd);
            return std::unexpected(error(ALREADY_EXISTS));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    return std::unexpected(error(ACCESS_DENIED));
}

bool mutex_exists(std::string_view name) {
    int fd = ::open(lock_file(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // never created
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace os
