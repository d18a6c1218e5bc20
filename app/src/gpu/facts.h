// Small read-only facts about this PC's graphics that the graphics commands share: the card's name and
// maker, the main screen's refresh rates, whether it runs with G-SYNC, and whether a game runs. Each is
// read afresh from the system at every call and never fails: what cannot be read gives the empty answer.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/diag/checkup.h"
#include "lib/config/screens.h"

namespace gpu {

// The graphics card's name as the boosts see it (the display adapters of the PCI device tree); may be empty.
std::string card_name();
// "nvidia", "amd", "intel" or "" for a card name: plain substring tests on its lower case, in that order.
std::string_view vendor(std::string_view card);

struct MainScreen {
    std::optional<std::uint32_t> hz;      // current refresh rate
    std::optional<std::uint32_t> max_hz;  // the highest at the current resolution (present with hz)
    std::optional<std::string> name;      // the primary monitor's device name
    bool operator==(const MainScreen&) const = default;
};
MainScreen main_screen();
// From the monitor list and the checkup's screen rates: the first primary screen's name, the first
// main rate record's rates.
MainScreen main_screen_of(const std::vector<win::Screen>& screens, const std::vector<diag::ScreenRate>& rates);

// Whether the main screen runs with variable refresh through the NVIDIA driver.
enum class Vrr : std::uint8_t {
    on = 0,       // enabled or requested
    off = 1,      // the screen could use it, but it is off
    no = 2,       // the screen cannot use it
    unknown = 3,  // no primary screen, no driver, or a driver call failed
};
Vrr vrr_state();
Vrr vrr_state(const MainScreen& main);
// The driver's flag word decoded.
Vrr vrr_from_flags(std::uint32_t flags);
// "on", "off", "no", "unknown".
std::string_view vrr_word(Vrr v);
// The display name as the driver is given it: the first 64 bytes of the UTF-8 name and a NUL.
std::string display_name_bytes(std::string_view name);

// Any of the executables (any letter case) belongs to a running process; a process list that cannot be
// taken counts as none running.
bool game_running(std::span<const std::string_view> exes);
// Which of these executables run: the lower-case names of running processes (one process snapshot).
std::vector<std::string> running_exes(std::span<const std::string_view> exes);

}  // namespace gpu
