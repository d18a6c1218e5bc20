// Who gets a hotkey press on the simulated PC, shared by the window-less queues and the windows.
#pragma once
#include <cstdint>

#include "platform/sim/machine.h"

namespace sim {

// Whether a process of this host runs (pid 0: a program of the simulated PC, which always runs).
bool process_alive(std::uint32_t pid);

// The registration a press goes to: the first one of a running process for the same keys (MOD_NOREPEAT
// aside); nothing when nobody holds them.
const HotkeyReg* press_owner(const Machine& m, const KeyPress& p);

// Whether a registration is for the same keys (MOD_NOREPEAT aside).
bool same_keys(std::uint32_t mods_a, std::uint32_t vk_a, std::uint32_t mods_b, std::uint32_t vk_b);

}  // namespace sim
