// Folder walking on the simulated PC: real files, with Windows' view of them. A symbolic link is a
// reparse point; a file without its owner's write bit is read-only and cannot be deleted, as on
// Windows; a file another open file holds a flock(2) lock on is in use, the way Windows refuses to
// delete a file opened without delete sharing. Only files and folders below the simulated drive are
// ever deleted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os/recycle.h"
#include "platform/os/walk.h"
#include "platform/sim/machine.h"
#include "platform/sim/posix_error.h"

namespace os::walk {

namespace {

constexpr std::uint32_t ARCHIVE = 0x20;
constexpr std::uint32_t DIR_NOT_EMPTY = 145;
constexpr std::uint64_t UNIX_EPOCH = 116444736000000000ull;  // 1970-01-01 as a FILETIME

// What deleting and listing make of errno beyond what any file call does.
Error from_errno(int e) {
    switch (e) {
        case ENAMETOOLONG:
        case ELOOP: return error(PATH_NOT_FOUND);
        case ENOTEMPTY:
        case EEXIST: return error(DIR_NOT_EMPTY);
        case EWOULDBLOCK: return error(SHARING_VIOLATION);
        default: return os::from_errno(e);
    }
}

std::uint64_t filetime(const struct statx_timestamp& t) {
    if (t.tv_sec < 0) return 0;
    return UNIX_EPOCH + std::uint64_t(t.tv_sec) * 10000000ull + t.tv_nsec / 100;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The simulated drive's real folder with its links resolved, and the creation times the machine records.
struct View {
    fs::path drive;
    std::map<std::string, std::uint64_t> created;
};

View view() {
    View v;
    auto root = sim::drive_path("");
    std::error_code ec;
    v.drive = fs::weakly_canonical(root, ec);
    if (ec) v.drive = root.lexically_normal();
    v.created = sim::read([](const sim::Machine& m) { return m.filesys.created; });
    return v;
}

// The path below the drive with forward slashes; nothing when `p` (absolute, normal) is not below it.
std::optional<std::string> below(const View& v, const fs::path& p) {
    auto rel = p.lexically_normal().lexically_relative(v.drive);
    if (rel.empty() || *rel.begin() == ".." || rel == ".") return std::nullopt;
    return rel.generic_string();
}

Result<Entry> describe(const View& v, int dirfd, const fs::path& full, const char* name) {
    struct statx sx {};
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::unexpected(from_errno(errno));
    Entry e;
    e.name = fs::path(name).filename();
    e.written = filetime(sx.stx_mtime);
    if (S_ISLNK(sx.stx_mode)) {
        e.attributes = REPARSE_POINT;
        e.reparse_tag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
        struct stat target {};
        if (::fstatat(dirfd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) e.attributes |= DIRECTORY;
    } else if (S_ISDIR(sx.stx_mode)) {
        e.attributes = DIRECTORY;
    } else {
        e.attributes = (sx.stx_mode & S_IWUSR) ? ARCHIVE : (ARCHIVE | READONLY);
        e.size = sx.stx_size;
    }
    e.created = (sx.stx_mask & STATX_BTIME) ? filetime(sx.stx_btime) : e.written;
    if (auto key = below(v, full))
        if (auto it = v.created.find(*key); it != v.created.end()) e.created = it->second;
    return e;
}

// Deleting is allowed below the simulated drive only: the simulated platform never changes the real
// machine elsewhere.
bool deletable(const View& v, const fs::path& path) {
    if (!path.is_absolute()) return false;
    std::error_code ec;
    auto parent = fs::canonical(path.parent_path(), ec);
    if (ec) return false;
    return below(v, parent / path.filename()).has_value();
}

}  // namespace

Result<std::vector<Entry>> list(const fs::path& dir) {
    auto v = view();
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd < 0) return std::unexpected(from_errno(errno));
    DIR* h = ::fdopendir(::dup(d.fd));
    if (!h) return std::unexpected(from_errno(errno));
    std::vector<Entry> out;
    while (auto* de = ::readdir(h)) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..") continue;
        if (auto e = describe(v, d.fd, dir / de->d_name, de->d_name)) out.push_back(std::move(*e));
    }
    ::closedir(h);
    return out;
}

Result<Entry> info(const fs::path& path) {
    auto v = view();
    auto p = path.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "a/b/" is "a/b"
    auto parent = p.has_relative_path() ? p.parent_path() : p;
    Fd d{::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd < 0) return std::unexpected(from_errno(errno));
    auto name = p.has_relative_path() ? p.filename().string() : std::string(".");
    return describe(v, d.fd, p, name.c_str());
}

Result<fs::path> canonical(const fs::path& path) {
    std::error_code ec;
    auto p = fs::canonical(path, ec);
    if (ec) return std::unexpected(from_errno(ec.value()));
    return p;
}

Result<void> delete_file(const fs::path& path) {
    auto v = view();
    if (!deletable(v, path)) return std::unexpected(error(ACCESS_DENIED));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return std::unexpected(error(ACCESS_DENIED));
    std::error_code ec;
    auto final_path = fs::canonical(path, ec);
    if (ec || final_path != path.lexically_normal()) return std::unexpected(error(ACCESS_DENIED));
    if (!(st.st_mode & S_IWUSR)) return std::unexpected(error(ACCESS_DENIED));  // read-only
    // hold the file while deleting it, as Windows deletes through an open handle
    Fd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd >= 0) {
        struct stat same {};
        if (::fstat(f.fd, &same) != 0 || same.st_ino != st.st_ino || same.st_dev != st.st_dev)
            return std::unexpected(error(ACCESS_DENIED));
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return std::unexpected(from_errno(errno));
    }
    if (::unlink(path.c_str()) != 0) return std::unexpected(from_errno(errno));
    return {};
}

Result<void> remove_dir(const fs::path& path) {
    auto v = view();
    if (!deletable(v, path)) return std::unexpected(error(ACCESS_DENIED));
    if (::rmdir(path.c_str()) != 0) return std::unexpected(from_errno(errno));
    return {};
}

std::uint64_t now() {
    if (auto fixed = sim::read([](const sim::Machine& m) { return m.clock.now; })) return *fixed;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return UNIX_EPOCH + std::uint64_t(ts.tv_sec) * 10000000ull + std::uint64_t(ts.tv_nsec) / 100;
}

}  // namespace os::walk

namespace os::recycle {

Result<Info> query() {
    return sim::read([](const sim::Machine& m) -> Result<Info> {
        if (m.recycle.query_fails) return std::unexpected(Error{0x80004005u, "Unspecified error"});
        Info i;
        for (auto& item : m.recycle.items) {
            i.bytes += std::int64_t(item.size);
            ++i.items;
        }
        return i;
    });
}

void empty() {
    sim::write([](sim::Machine& m) {
        std::erase_if(m.recycle.items, [](const sim::Recycled& r) { return !r.stuck; });
        ++m.recycle.emptied;
    });
}

}  // namespace os::recycle
