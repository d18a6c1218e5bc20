// Simulated PC: top-level windows of other programs (found by class or title, sent messages)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Window {
    std::uint64_t id = 0;
    std::string cls;    // window class
    std::string title;
    std::uint32_t pid = 0;
    bool visible = true;
    bool close_on_wm_close = true;      // the owner ends (and the window goes) on WM_CLOSE
    std::vector<std::uint32_t> received;  // messages posted to it, in order
};

struct Desktop {
    std::vector<Window> windows;  // top-level windows in Z order, topmost first
    std::uint64_t next_id = 0x10010;
};

void to_json(nlohmann::ordered_json& j, const Desktop& v);
void from_json(const nlohmann::ordered_json& j, Desktop& v);

}  // namespace sim
