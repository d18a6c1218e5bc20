// Simulated PC: processes (the running list, for snapshots and the process finder)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Proc {
    std::uint32_t pid = 0;
    std::uint32_t parent = 0;
    std::string exe;   // image file name, "cs2.exe"
    std::string path;  // Windows path of the image, "C:\\Program Files\\..." (may be empty)
    // Times, memory and version resource, for the busiest-programs list (the kernel's process records)
    std::int64_t create_time = 0;   // FILETIME, 100 ns since 1601; 0: started at the simulated boot
    double cpu = 0;                 // steady share of the whole machine's processor time, percent
    std::int64_t cpu_time = 0;      // processor time already used when it started, 100 ns
    std::uint64_t working_set = 0;  // bytes
    std::string description;        // FileDescription of its image's version resource; "": none
};

struct Processes {
    std::vector<Proc> list;
    bool snapshot_fails = false;  // the process snapshot is refused
    std::uint32_t next_pid = 20000;
    bool records_fail = false;    // the kernel's process records (NtQuerySystemInformation) are refused
};

// The simulated boot time (FILETIME) that processes without a create time started at.
inline constexpr std::int64_t boot_time = 133801920000000000;  // 2025-01-01 08:00 UTC

void to_json(nlohmann::ordered_json& j, const Processes& v);
void from_json(const nlohmann::ordered_json& j, Processes& v);
// The built-in gaming PC's processes.
void defaults(Processes& v);

}  // namespace sim
