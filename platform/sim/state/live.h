// Simulated PC: settings Windows applies at once: network cards restarted through the device installer,
// and the mouse parameters in use (SPI_SETMOUSE)
#pragma once
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct Live {
    std::vector<std::string> card_restarts;  // driver keys of the cards restarted, in order
    bool card_restart_fails = false;
    std::uint32_t card_restart_ms = 0;       // how long a restart takes
    std::array<std::int32_t, 3> mouse{6, 10, 1};  // threshold 1, threshold 2, acceleration
};

void to_json(nlohmann::ordered_json& j, const Live& v);
void from_json(const nlohmann::ordered_json& j, Live& v);

}  // namespace sim
