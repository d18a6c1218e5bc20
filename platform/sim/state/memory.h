// Simulated PC: installed memory and how much of it is in use
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

namespace sim {

struct Memory {
    std::uint64_t total_phys = 34287525888ull;  // 32 GB as Windows reports it
    std::uint64_t avail_phys = 19457236992ull;
    std::uint64_t total_page = 39119364096ull;
    std::uint64_t avail_page = 21760999424ull;
    bool status_fails = false;
};

void to_json(nlohmann::ordered_json& j, const Memory& v);
void from_json(const nlohmann::ordered_json& j, Memory& v);

}  // namespace sim
