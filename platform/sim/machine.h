// The simulated PC: everything the seam would ask Windows, as one data record. Tests build or edit a
// Machine in code; the runnable Linux program keeps its Machine in sim-machine.json in the data folder,
// so that its child processes (agent, elevated workers) see the same PC.
//
// Each facility keeps its state in its own struct (state/<name>.h and .cpp: the fields with their
// defaults, its SIM_JSON line, and a defaults() only where the built-in PC differs from the member
// defaults); a new facility adds one member below and one line each in to_json and from_json of
// machine.cpp. Fields missing from a saved file take their defaults. The simulated side grows only when
// a seam header (platform/os) grows: no record waits here for a facility the seam does not have.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "platform/sim/state/checkup_registry.h"
#include "platform/sim/state/clock.h"
#include "platform/sim/state/defender.h"
#include "platform/sim/state/desktop.h"
#include "platform/sim/state/devices.h"
#include "platform/sim/state/display.h"
#include "platform/sim/state/drives.h"
#include "platform/sim/state/filesys.h"
#include "platform/sim/state/firmware.h"
#include "platform/sim/state/hotkeys.h"
#include "platform/sim/state/live.h"
#include "platform/sim/state/memory.h"
#include "platform/sim/state/network.h"
#include "platform/sim/state/nvidia.h"
#include "platform/sim/state/power.h"
#include "platform/sim/state/processes.h"
#include "platform/sim/state/recorder.h"
#include "platform/sim/state/recycle.h"
#include "platform/sim/state/restore.h"
#include "platform/sim/state/sensors.h"
#include "platform/sim/state/shell.h"
#include "platform/sim/state/sounds.h"
#include "platform/sim/state/versions.h"

namespace sim {

struct RegValue {
    std::string name;  // as written (case kept); compared ignoring ASCII case
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RegKey {
    std::string path;  // "HKLM\SOFTWARE\..." or "HKCU\...", case as created
    std::vector<RegValue> values;
    bool deny = false;  // every access to this key is refused (ACCESS_DENIED), as for a protected key
};

struct Monitor {
    std::string device;  // "\\.\DISPLAY1"
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool primary = false;
    std::uint32_t dpi = 96;  // its scale (96 is 100 %); windows on it get WM_DPICHANGED when it changes
};

struct Machine {
    // Real folder that stands for the system drive C:\ (empty: a folder beside sim-machine.json,
    // or a fresh temporary folder for an in-memory machine).
    std::string drive;
    // Known folders as paths below the drive, forward slashes: {"documents": "Users/Player/Documents"}.
    std::map<std::string, std::string> folders;
    // The registry, keyed by the lower-cased full path ("hklm\software\microsoft").
    std::map<std::string, RegKey> registry;
    std::vector<Monitor> monitors;

    // One member per facility, each in its own state/<name>.h with its JSON and defaults.
    Processes processes;
    Desktop desktop;
    Shell shell;
    Power power;
    Schemes schemes;
    Memory memory;
    Drives drives;
    Firmware firmware;
    Sensors sensors;
    Network network;
    Devices devices;
    Nvidia nvidia;
    Restore restore;
    FileSys filesys;
    Recycle recycle;
    Display display;
    Versions versions;
    Clock clock;
    Defender defender;
    Live live;    // what Windows applies at once: network card restarts, mouse parameters
    NvDrs nvdrs;  // the NVIDIA driver's settings (base profile), beside the driver's other state in nvidia
    Hotkeys hotkeys;
    Sounds sounds;
    Recorder recorder;  // the stand-in PresentMon
};

// Registry helpers for building machines: `key` is a full path starting with HKLM\ or HKCU\.
// put creates the key and its parents; find gives nothing for a missing key or value.
void put(Machine& m, std::string_view key, std::string_view name, const os::reg::Value& v);
void put_key(Machine& m, std::string_view key);
const RegValue* find(const Machine& m, std::string_view key, std::string_view name);

// A typical gaming PC: Windows 11, an NVIDIA card, two monitors of different refresh rates.
Machine default_pc();

// Runs `fn` with the machine under its lock. `write` saves the machine afterwards when it is
// file-backed; both reload it first when another process has changed the file.
template <class F>
decltype(auto) read(F&& fn);
template <class F>
decltype(auto) write(F&& fn);

// Backs the machine with `file`: loads it, or creates it from default_pc() when it is missing or
// cannot be parsed (the unreadable file is kept aside as <file>.bad). True when it was created.
bool attach(const std::filesystem::path& file);
// Forgets any file backing and replaces the machine (tests).
void reset(Machine m = default_pc());
// The file backing the machine; empty when it is in memory only.
std::filesystem::path backing();

// The real path of a folder below the drive ("Users/Player" -> <drive>/Users/Player).
std::filesystem::path drive_path(const std::string& below);

// JSON form of the machine (exposed for tests and for the default file).
std::string to_json(const Machine& m);
Machine from_json(const std::string& text);  // throws on malformed input

namespace detail {
struct State {
    std::mutex mu;
    Machine m;
    std::filesystem::path file;  // empty: in memory only
    std::filesystem::file_time_type stamp{};
    std::uintmax_t size = 0;
};
State& state();
void refresh(State& s);          // under s.mu
void save(State& s);             // under s.mu
struct FileLock {                // cross-process lock for write(), a no-op when in memory
    explicit FileLock(const State& s);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    int fd = -1;
};
}  // namespace detail

template <class F>
decltype(auto) read(F&& fn) {
    auto& s = detail::state();
    std::lock_guard lock(s.mu);
    detail::refresh(s);
    return fn(static_cast<const Machine&>(s.m));
}

template <class F>
decltype(auto) write(F&& fn) {
    auto& s = detail::state();
    std::lock_guard lock(s.mu);
    detail::FileLock flock(s);
    detail::refresh(s);
    struct Saver {
        detail::State& s;
        ~Saver() { detail::save(s); }
    } saver{s};
    return fn(s.m);
}

}  // namespace sim
