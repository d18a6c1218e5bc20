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
};

struct Processes {
    std::vector<Proc> list;
    bool snapshot_fails = false;  // the process snapshot is refused
    std::uint32_t next_pid = 20000;
};

void to_json(nlohmann::ordered_json& j, const Processes& v);
void from_json(const nlohmann::ordered_json& j, Processes& v);
// The built-in gaming PC's processes.
void defaults(Processes& v);

}  // namespace sim
