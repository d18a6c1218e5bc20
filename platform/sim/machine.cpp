#include "machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../os/files.h"
#include "../os/text.h"

namespace sim {

using nlohmann::ordered_json;

namespace {

std::string hex(const std::vector<std::uint8_t>& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (auto c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::vector<std::uint8_t> unhex(const std::string& s) {
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("bad hex in sim-machine.json");
    };
    if (s.size() % 2) throw std::runtime_error("odd hex in sim-machine.json");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); i += 2) out.push_back(std::uint8_t(v(s[i]) << 4 | v(s[i + 1])));
    return out;
}

template <class T>
void get_to(const ordered_json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end()) it->get_to(out);
}

}  // namespace

void to_json(ordered_json& j, const Monitor& m) {
    j = {{"device", m.device}, {"x", m.x}, {"y", m.y}, {"w", m.w}, {"h", m.h}, {"primary", m.primary}};
}
void from_json(const ordered_json& j, Monitor& m) {
    get_to(j, "device", m.device);
    get_to(j, "x", m.x);
    get_to(j, "y", m.y);
    get_to(j, "w", m.w);
    get_to(j, "h", m.h);
    get_to(j, "primary", m.primary);
}

std::string to_json(const Machine& m) {
    ordered_json j;
    j["drive"] = m.drive;
    j["folders"] = m.folders;
    ordered_json reg = ordered_json::object();
    for (auto& [_, k] : m.registry) {
        ordered_json vals = ordered_json::array();
        for (auto& v : k.values) vals.push_back({{"name", v.name}, {"type", v.type}, {"data", hex(v.data)}});
        ordered_json key = {{"values", vals}};
        if (k.deny) key["deny"] = true;
        reg[k.path] = key;
    }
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
    j["services"] = m.services;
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
    return j.dump(2);
}

Machine from_json(const std::string& text) {
    auto j = ordered_json::parse(text);
    Machine m;
    get_to(j, "drive", m.drive);
    get_to(j, "folders", m.folders);
    if (auto r = j.find("registry"); r != j.end()) {
        for (auto& [path, key] : r->items()) {
            RegKey k;
            k.path = path;
            get_to(key, "deny", k.deny);
            if (auto vs = key.find("values"); vs != key.end())
                for (auto& v : *vs) k.values.push_back({v.at("name"), v.at("type"), unhex(v.at("data"))});
            m.registry[os::ascii_lower(path)] = std::move(k);
        }
    }
    get_to(j, "monitors", m.monitors);
    get_to(j, "processes", m.processes);
    get_to(j, "desktop", m.desktop);
    get_to(j, "shell", m.shell);
    get_to(j, "power", m.power);
    get_to(j, "schemes", m.schemes);
    get_to(j, "memory", m.memory);
    get_to(j, "drives", m.drives);
    get_to(j, "firmware", m.firmware);
    get_to(j, "sensors", m.sensors);
    get_to(j, "network", m.network);
    get_to(j, "devices", m.devices);
    get_to(j, "nvidia", m.nvidia);
    get_to(j, "services", m.services);
    get_to(j, "restore", m.restore);
    get_to(j, "filesys", m.filesys);
    get_to(j, "recycle", m.recycle);
    get_to(j, "display", m.display);
    get_to(j, "versions", m.versions);
    get_to(j, "clock", m.clock);
    get_to(j, "defender", m.defender);
    get_to(j, "live", m.live);
    get_to(j, "nvdrs", m.nvdrs);
    get_to(j, "hotkeys", m.hotkeys);
    get_to(j, "sounds", m.sounds);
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
    auto t = std::filesystem::last_write_time(s.file, ec);
    if (ec) return;
    auto n = std::filesystem::file_size(s.file, ec);
    if (ec || (t == s.stamp && n == s.size)) return;
    auto text = os::read_file(s.file);
    if (!text) return;
    try {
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
        s.stamp = std::filesystem::last_write_time(s.file, ec);
        s.size = std::filesystem::file_size(s.file, ec);
    }
}

FileLock::FileLock(const State& s) {
    if (s.file.empty()) return;
    auto lock = s.file;
    lock += ".lock";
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

std::filesystem::path drive_path(const std::string& below) {
    auto root = read([](const Machine& m) { return m.drive; });
    std::filesystem::path base;
    if (!root.empty()) {
        base = root;
    } else {
        auto& s = detail::state();
        std::lock_guard lock(s.mu);
        base = s.file.empty()
                   ? std::filesystem::temp_directory_path() / ("korvelin-sim-drive-" + std::to_string(::getpid()))
                   : s.file.parent_path() / "sim-drive";
    }
    return below.empty() ? base : base / below;
}

}  // namespace sim
