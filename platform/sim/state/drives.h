// Simulated PC: lettered drives with their sizes and kinds
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimDrive {
    std::string root;          // "C:\\"
    std::uint32_t type = 3;    // DRIVE_FIXED
    std::string label;
    std::uint64_t total = 0, free = 0;
    std::uint32_t seek_penalty = 2;  // 0 solid-state, 1 spinning, 2 unknown
    bool space_fails = false;        // GetDiskFreeSpaceExW fails (a drive that does not answer)
};

struct Drives {
    std::vector<SimDrive> list;
};

void to_json(nlohmann::ordered_json& j, const Drives& v);
void from_json(const nlohmann::ordered_json& j, Drives& v);
// The built-in gaming PC's drives.
void defaults(Drives& v);

}  // namespace sim
