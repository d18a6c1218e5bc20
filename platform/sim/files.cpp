// Files, environment and process facts of the simulated platform: real Linux calls, with failures
// reported in Windows' codes and words so that messages match the Windows build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/monitors.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/sim/posix_error.h"

namespace os {

// Several errno values share one Windows code, so the original cause can't be recovered from the
// result. Anything unlisted becomes the general code 1.
Error from_errno(int e) {
    switch (e) {
        case ENOENT: return error(FILE_NOT_FOUND);
        case ENOTDIR: return error(PATH_NOT_FOUND);
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return error(ACCESS_DENIED);
        case EEXIST: return error(ALREADY_EXISTS);
        case ENOSPC: return error(112);
        case EBUSY:
        case ETXTBSY: return error(SHARING_VIOLATION);
        default: return error(1);
    }
}

// Stands in for the Windows read-only attribute by testing the owner's write bit: mode 0444 counts
// as read-only, 0644 doesn't. lstat doesn't follow links, so a symbolic link gives false, as do a
// directory and a missing path.
bool read_only(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

namespace {

// Closes the descriptor on every way out of read_file. It must not be copied, as both copies would
// close the same number.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// A variable that is set but empty gives an empty string; only an unset one gives nullopt. The
// name is copied because a string_view need not end in a NUL.
std::optional<std::string> env(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void set_env(std::string_view name, const std::optional<std::string>& value) {
    std::string n(name);
    if (value)
        ::setenv(n.c_str(), value->c_str(), 1);
    else
        ::unsetenv(n.c_str());
}

fs::path temp_dir() {
    std::error_code ec;
    auto p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
}

// A new Folder value needs a case here and an entry under the same key in the machine's folders;
// without the case, name would still be null at the lookup.
std::optional<fs::path> known_folder(Folder f) {
    const char* name = nullptr;
    switch (f) {
        case Folder::local_app_data: name = "local_app_data"; break;
        case Folder::roaming_app_data: name = "roaming_app_data"; break;
        case Folder::documents: name = "documents"; break;
        case Folder::saved_games: name = "saved_games"; break;
        case Folder::profile: name = "profile"; break;
        case Folder::program_data: name = "program_data"; break;
        case Folder::windows: name = "windows"; break;
        case Folder::system: name = "system"; break;
        case Folder::program_files: name = "program_files"; break;
    }
    auto below = sim::read([&](const sim::Machine& m) -> std::optional<std::string> {
        auto it = m.folders.find(name);
        if (it == m.folders.end()) return std::nullopt;
        return it->second;
    });
    if (!below) return std::nullopt;
    return sim::drive_path(*below);
}

std::vector<std::string> args(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

fs::path exe_path() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("korvelin") : p;
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

void system_dlls_only() {}

Result<std::string> read_file(const fs::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return std::unexpected(from_errno(errno));
    struct stat st {};
    // Linux lets a directory be opened for reading, so it is turned away here with the same code
    // from_errno gives for EISDIR.
    if (::fstat(f.fd, &st) == 0 && S_ISDIR(st.st_mode)) return std::unexpected(error(ACCESS_DENIED));
    std::string out;
    char buf[65536];
    while (true) {
        auto n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again; other
            // errors discard what was read so far.
            if (errno == EINTR) continue;
            return std::unexpected(from_errno(errno));
        }
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    return out;
}

Result<void> create_dirs(const fs::path& dir) {
    // A bare file name has an empty parent path, which needs no directory made.
    if (dir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(from_errno(ec.value()));
    if (!fs::is_directory(dir, ec)) return std::unexpected(error(ALREADY_EXISTS));
    return {};
}

// The process id keeps processes apart and the counter keeps calls within one apart: the first
// call for save.json in process 4321 gives save.json.4321-0.tmp. Staying in the target's folder
// lets a later rename remain on one file system.
fs::path temp_name_for(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    auto name = path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    return path.parent_path() / name;
}

Result<void> remove_file(const fs::path& path) {
    // On Linux, unlink depends on the folder's permissions rather than the file's, so without this
    // test a read-only file could be deleted. A file that is already gone counts as removed.
    if (read_only(path)) return std::unexpected(error(ACCESS_DENIED));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(from_errno(errno));
    return {};
}

std::vector<MonitorInfo> monitors() {
    return sim::read([](const sim::Machine& m) {
        std::vector<MonitorInfo> out;
        for (auto& mon : m.monitors) {
            MonitorInfo i;
            i.device = to_utf16(mon.device);
            // Pads the name with NULs to a fixed 32 units, so \\.\DISPLAY1, 12 units long, gets 20
            // of them; comparisons have to allow for the padding.
            i.device.resize(32, u'\0');
            i.left = mon.x;
            i.top = mon.y;
            // Right and bottom lie one past the last pixel, so right - left gives the width back.
            i.right = mon.x + mon.w;
            i.bottom = mon.y + mon.h;
            i.primary = mon.primary;
            out.push_back(i);
        }
        return out;
    });
}

}  // namespace os
