#include "platform/sim/session.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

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

// A file of `size` bytes last written `days` days ago.
void clutter(const fs::path& p, std::size_t size, double days) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        std::string chunk(std::min<std::size_t>(size, 1 << 16), '\0');
        for (std::size_t done = 0; done < size; done += chunk.size())
            f.write(chunk.data(), std::streamsize(std::min(chunk.size(), size - done)));
    }
    auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::seconds>(
                                                         std::chrono::duration<double>(days * 86400.0));
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    // Linux cannot set a birth time: the machine records it, as FILETIME
    auto below = fs::relative(p, drive_path("")).generic_string();
    write([&](Machine& m) { m.filesys.created[below] = (std::uint64_t(secs) + 11644473600ull) * 10000000ull; });
}

}  // namespace

void export_environment() {
    auto data = os::env("KORVELIN_DATA");
    if (!data) os::set_env("KORVELIN_DATA", fs::absolute(os::temp_dir() / "Korvelin").string());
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
    clutter(temp / "setup_log_2291.txt", 48 * 1024, 12);
    clutter(temp / "chrome_installer.log", 210 * 1024, 40);
    clutter(temp / "NVIDIA Corporation" / "NV_Cache" / "shader_0001.bin", 6 << 20, 9);
    clutter(temp / "NVIDIA Corporation" / "NV_Cache" / "shader_0002.bin", 4 << 20, 3);
    clutter(temp / "SteamSetup" / "package_4411.tmp", 18 << 20, 25);
    clutter(temp / "discord_update.tmp", 2 << 20, 0.2);  // from today: kept
    clutter(local / "CrashDumps" / "Discord.exe.4410.dmp", 3 << 20, 5);
    clutter(local / "CrashDumps" / "cs2.exe.8812.dmp", 11 << 20, 16);
    furnish_games(read([](const Machine& m) { return m; }));
}

}  // namespace sim
