// Simulated PC: global hotkeys (who registered which key combination) and the presses waiting for them
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace sim {

struct HotkeyReg {
    std::uint32_t pid = 0;    // the registering process; 0: a program of the simulated PC, always running
    std::uint64_t queue = 0;  // which message queue of that process
    std::uint32_t id = 0;
    std::uint32_t modifiers = 0;  // as registered, MOD_NOREPEAT included
    std::uint32_t vk = 0;
    std::uint64_t window = 0;  // registered on this window of the process (os::hotkey::add_for); 0: a queue
};

struct KeyPress {
    std::uint32_t modifiers = 0;  // MOD_ALT, MOD_CONTROL, MOD_SHIFT as held
    std::uint32_t vk = 0;
};

struct Hotkeys {
    std::vector<HotkeyReg> registered;
    std::vector<KeyPress> pressed;  // presses not yet taken by the queue that registered them
};

void to_json(nlohmann::ordered_json& j, const Hotkeys& v);
void from_json(const nlohmann::ordered_json& j, Hotkeys& v);

}  // namespace sim
