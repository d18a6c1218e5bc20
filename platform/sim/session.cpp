#include "platform/sim/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/os/env.h"
#include "platform/sim/games_pc.h"
#include "platform/sim/machine.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

std::string folder(const char* key) {
    auto below = read([&](const Machine& m) {
        auto it = m.folders.find(key);
        return it == m.folders.end() ? std::string() : it->second;
    });
    return below.empty() ? std::string() : drive_path(below).string();
}

void set_if_missing(const char* name, const std::string& value) {
    if (!value.empty() && !os::env(name)) os::set_env(name, value);
}

// Its path below the drive and its birth time (FILETIME), which Linux cannot set: the machine records it.
struct Born {
    std::string below;
    std::uint64_t created;
};

// A file of `size` bytes last written `days` days ago.
Born clutter(const fs::path& p, std::size_t size, double days) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    // zeros to its size without writing them (a sparse file: the same size and bytes when read)
    if (int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd >= 0) {
        (void)::ftruncate(fd, off_t(size));
        ::close(fd);
    }
    auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::seconds>(
                                                         std::chrono::duration<double>(days * 86400.0));
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    return {fs::relative(p, drive_path("")).generic_string(), (std::uint64_t(secs) + 11644473600ull) * 10000000ull};
}

}  // namespace

fs::path data_home() {
    // the base directory must be absolute; a relative one is ignored, as the XDG rules say
    if (auto x = os::env("XDG_DATA_HOME"); x && fs::path(*x).is_absolute()) return fs::path(*x);
    if (auto h = os::env("HOME"); h && fs::path(*h).is_absolute()) return fs::path(*h) / ".local" / "share";
    return {};
}

// Creates the folder and its missing parents, each new one 0700.
void make_private(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || fs::exists(dir, ec)) return;
    make_private(dir.parent_path());
    ::mkdir(dir.c_str(), 0700);
}

// A folder of this user's that no one else may enter (not a link).
bool ours_alone(const fs::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

void pin_data_folder() {
    if (os::env("KORVELIN_DATA")) return;
    auto home = data_home();
    // without a home of its own the program still needs a folder: one only this user may enter
    auto dir = home.empty() ? os::temp_dir() / ("Korvelin-" + std::to_string(::getuid())) : home / "Korvelin";
    make_private(dir);
    if (home.empty() && !ours_alone(dir)) {
        // the shared temporary folder's name was taken by someone else, or opened to others: a new
        // folder of our own, made by mkdtemp (0700, a name no one could have taken)
        auto pattern = dir.string() + "-XXXXXX";
        if (::mkdtemp(pattern.data())) dir = pattern;
    }
    os::set_env("KORVELIN_DATA", dir.string());
}

void export_environment() {
    pin_data_folder();
    set_if_missing("LOCALAPPDATA", folder("local_app_data"));
    set_if_missing("APPDATA", folder("roaming_app_data"));
    set_if_missing("USERPROFILE", folder("profile"));
    set_if_missing("ProgramData", folder("program_data"));
    set_if_missing("SystemRoot", folder("windows"));
    set_if_missing("SystemDrive", "C:");
    set_if_missing("USERNAME", "Player");
}

void furnish_drive() {
    auto root = drive_path("");
    std::error_code ec;
    if (fs::exists(root, ec)) return;
    for (auto* key : {"local_app_data", "roaming_app_data", "documents", "saved_games", "program_data", "windows", "system"})
        fs::create_directories(folder(key), ec);
    fs::path local = folder("local_app_data");
    auto temp = local / "Temp";
    const Born born[] = {
        clutter(temp / "setup_log_2291.txt", 48 * 1024, 12),
        clutter(temp / "chrome_installer.log", 210 * 1024, 40),
        clutter(temp / "NVIDIA Corporation" / "NV_Cache" / "shader_0001.bin", 6 << 20, 9),
        clutter(temp / "NVIDIA Corporation" / "NV_Cache" / "shader_0002.bin", 4 << 20, 3),
        clutter(temp / "SteamSetup" / "package_4411.tmp", 18 << 20, 25),
        clutter(temp / "discord_update.tmp", 2 << 20, 0.2),  // from today: kept
        clutter(local / "CrashDumps" / "Discord.exe.4410.dmp", 3 << 20, 5),
        clutter(local / "CrashDumps" / "cs2.exe.8812.dmp", 11 << 20, 16),
    };
    // one save of the machine for all of them (each save writes the whole machine)
    write([&](Machine& m) {
        for (auto& b : born) m.filesys.created[b.below] = b.created;
    });
    furnish_games(read([](const Machine& m) { return m; }));
}

}  // namespace sim
