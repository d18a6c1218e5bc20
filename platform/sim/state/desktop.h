// Simulated PC: top-level windows (found by class or title, sent messages) and which one is in front.
// Windows of other programs are data a test writes; the windows this build's programs make through
// os::wnd are listed here too while they exist (`live`), so that other processes find them.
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
    std::vector<std::uint32_t> received;  // messages posted to it and not yet taken, in order
    std::int32_t x = 0, y = 0, w = 0, h = 0;  // the window rectangle, desktop pixels
    bool minimised = false;
    std::uint32_t style = 0, ex_style = 0;
    // made through os::wnd by the process `pid` of this host: it takes its messages from `received`,
    // and the window counts as gone once that process is
    bool live = false;
};

struct Desktop {
    std::vector<Window> windows;  // top-level windows in Z order, topmost first
    std::uint64_t next_id = 0x10010;
    std::uint64_t foreground = 0;  // the id of the foreground window; 0: none
};

void to_json(nlohmann::ordered_json& j, const Desktop& v);
void from_json(const nlohmann::ordered_json& j, Desktop& v);

}  // namespace sim
