/*
 * Holds the process's one simulated PC and mirrors it to a JSON file once one is attached. Callers
 * reach it through read() and write(), which take the mutex, let refresh load a file that has
 * changed, and run the callback; write() also holds the cross-process lock and ends in save. An
 * empty file path turns refresh, save and the file lock into no-ops, so the machine lives in
 * memory only. The mutex is not recursive: a read() or write() callback must not call attach,
 * reset, backing or drive_path.
 */
#include "platform/sim/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/os/files.h"
#include "platform/os/json.h"
#include "platform/os/text.h"
#include "platform/sim/state/json_fields.h"

namespace sim {

using nlohmann::ordered_json;

SIM_JSON(Monitor, device, x, y, w, h, primary, dpi)
SIM_JSON(RegValue, name, type, data)
SIM_JSON(RegKey, values, deny)  // under its path as written (the map is keyed by the lower-cased one)

std::string to_json(const Machine& m) {
    ordered_json j;
    j["drive"] = m.drive;
    j["folders"] = m.folders;
    ordered_json reg = ordered_json::object();
    // The file shows each key under its path as created; the lower-cased map key is not stored, as
    // from_json derives it again.
    for (auto& [_, k] : m.registry) reg[k.path] = k;
    j["registry"] = reg;
    j["monitors"] = m.monitors;
    j["processes"] = m.processes;
    j["desktop"] = m.desktop;
    j["shell"] = m.shell;
    j["power"] = m.power;
    j["schemes"] = m.schemes;
    j["memory"] = m.memory;
    j["drives"] = m.drives;
    j["firmware"] = m.firmware;
    j["sensors"] = m.sensors;
    j["network"] = m.network;
    j["devices"] = m.devices;
    j["nvidia"] = m.nvidia;
    j["restore"] = m.restore;
    j["filesys"] = m.filesys;
    j["recycle"] = m.recycle;
    j["display"] = m.display;
    j["versions"] = m.versions;
    j["clock"] = m.clock;
    j["defender"] = m.defender;
    j["live"] = m.live;
    j["nvdrs"] = m.nvdrs;
    j["hotkeys"] = m.hotkeys;
    j["sounds"] = m.sounds;
    j["recorder"] = m.recorder;
    return j.dump(2);
}

Machine from_json(const std::string& text) {
    auto read = os::json::read(text);
    if (!read) throw std::runtime_error("sim-machine.json: " + read.error());
    auto& j = *read;
    Machine m;
    take(j, "drive", m.drive);
    take(j, "folders", m.folders);
    // Two paths that differ only in case fall into one map entry, and the one read later wins.
    if (auto r = j.find("registry"); r != j.end()) {
        for (auto& [path, key] : r->items()) {
            auto k = key.get<RegKey>();
            k.path = path;
            m.registry[os::ascii_lower(path)] = std::move(k);
        }
    }
    take(j, "monitors", m.monitors);
    take(j, "processes", m.processes);
    take(j, "desktop", m.desktop);
    take(j, "shell", m.shell);
    take(j, "power", m.power);
    take(j, "schemes", m.schemes);
    take(j, "memory", m.memory);
    take(j, "drives", m.drives);
    take(j, "firmware", m.firmware);
    take(j, "sensors", m.sensors);
    take(j, "network", m.network);
    take(j, "devices", m.devices);
    take(j, "nvidia", m.nvidia);
    take(j, "restore", m.restore);
    take(j, "filesys", m.filesys);
    take(j, "recycle", m.recycle);
    take(j, "display", m.display);
    take(j, "versions", m.versions);
    take(j, "clock", m.clock);
    take(j, "defender", m.defender);
    take(j, "live", m.live);
    take(j, "nvdrs", m.nvdrs);
    take(j, "hotkeys", m.hotkeys);
    take(j, "sounds", m.sounds);
    take(j, "recorder", m.recorder);
    return m;
}

namespace detail {

State& state() {
    static State* s = [] {
        auto* st = new State;  // never destroyed: threads may still use it while the process ends
        st->m = default_pc();
        return st;
    }();
    return *s;
}

void refresh(State& s) {
    if (s.file.empty()) return;
    std::error_code ec;
    // Stamp and size are taken before the text, so a replacement landing in between leaves an
    // older stamp recorded and the next call loads again.
    auto t = std::filesystem::last_write_time(s.file, ec);
    if (ec) return;
    auto n = std::filesystem::file_size(s.file, ec);
    if (ec || (t == s.stamp && n == s.size)) return;
    auto text = os::read_file(s.file);
    if (!text) return;
    try {
        // from_json builds a whole Machine before the assignment, so a throw leaves s.m as it was;
        // the stamp stays old too, and the next call tries again.
        s.m = from_json(*text);
        s.stamp = t;
        s.size = n;
    } catch (const std::exception&) {
        // a file changed under us and half-read cannot happen (atomic replace); keep the last good state
    }
}

void save(State& s) {
    if (s.file.empty()) return;
    if (os::write_replace(s.file, to_json(s.m))) {
        std::error_code ec;
        // Remembering the stamp of our own write spares the next refresh from parsing the same
        // text again.
        s.stamp = std::filesystem::last_write_time(s.file, ec);
        s.size = std::filesystem::file_size(s.file, ec);
    }
}

FileLock::FileLock(const State& s) {
    if (s.file.empty()) return;
    auto lock = s.file;
    // The lock has a file of its own because a replace puts a new file under the data file's name,
    // and a flock on the old one would not hold back a process opening the new.
    lock += ".lock";
    // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock after
    // this process closes it.
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::flock(fd, LOCK_EX);
}

FileLock::~FileLock() {
    if (fd >= 0) ::close(fd);  // closing releases the lock
}

}  // namespace detail

bool attach(const std::filesystem::path& file) {
    auto& s = detail::state();
    std::lock_guard lock(s.mu);
    s.file = file;
    s.stamp = {};
    s.size = 0;
    // Comes after s.file is set, since the lock's name is built from it.
    detail::FileLock flock(s);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        if (auto text = os::read_file(file)) {
            try {
                s.m = from_json(*text);
                auto t = std::filesystem::last_write_time(file, ec);
                s.stamp = t;
                s.size = std::filesystem::file_size(file, ec);
                return false;
            } catch (const std::exception&) {
                auto bad = file;
                bad += ".bad";
                std::filesystem::rename(file, bad, ec);
            }
        }
    }
    s.m = default_pc();
    (void)os::create_dirs(file.parent_path());
    detail::save(s);
    return true;
}

void reset(Machine m) {
    auto& s = detail::state();
    std::lock_guard lock(s.mu);
    s.file.clear();
    s.m = std::move(m);
}

std::filesystem::path backing() {
    auto& s = detail::state();
    std::lock_guard lock(s.mu);
    return s.file;
}

std::filesystem::path drive_path(const std::string& below) {
    auto root = read([](const Machine& m) { return m.drive; });
    std::filesystem::path base;
    if (!root.empty()) {
        base = root;
    } else {
        auto& s = detail::state();
        std::lock_guard lock(s.mu);
        // A file /data/sim-machine.json gives /data/sim-drive; in memory, the process id keeps the
        // folders of two running processes apart.
        base = s.file.empty()
                   ? std::filesystem::temp_directory_path() / ("korvelin-sim-drive-" + std::to_string(::getpid()))
                   : s.file.parent_path() / "sim-drive";
    }
    // `below` has to be relative, as joining an absolute path would drop the base.
    return below.empty() ? base : base / below;
}

}  // namespace sim
