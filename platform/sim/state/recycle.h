// Simulated PC: the Recycle Bin of all drives.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct Recycled {
    std::string name;  // the deleted file's original path, for people reading the machine file
    std::uint64_t size = 0;
    bool stuck = false;  // emptying the bin leaves this item (another program holds it)
};

struct Recycle {
    std::vector<Recycled> items;
    bool query_fails = false;  // SHQueryRecycleBinW answers E_FAIL (as it does under Wine at times)
    std::uint32_t emptied = 0;  // how often the bin was emptied (for tests)
};

void to_json(nlohmann::ordered_json& j, const Recycle& v);
void from_json(const nlohmann::ordered_json& j, Recycle& v);
// The built-in gaming PC's Recycle Bin: a few deleted files.
void defaults(Recycle& v);

}  // namespace sim
