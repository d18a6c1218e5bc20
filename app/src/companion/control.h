// Companion control: start Narvo.exe from the program's own folder, stop it, tell it to reload, and the
// status the page polls. Korv Mode starts and stops the companion through the same functions.
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/process.h"

namespace companion {

// The companion's hidden main window exists exactly while it runs.
inline constexpr std::string_view NARVO_CLASS = "KorvelinNarvo";
inline constexpr std::string_view NARVO_EXE = "Narvo.exe";
// Held by a running companion from before its window exists until it ends.
inline constexpr std::string_view NARVO_MUTEX = "Local\\KorvelinNarvo";
// WM_APP+2: reread narvo.json and the pictures.
inline constexpr std::uint32_t MSG_RELOAD = os::window::msg_app + 2;
inline constexpr std::string_view NARVO_MISSING = "Narvo.exe is missing. Please install Korvelin again.";

// "--try" "8" for an eight-second preview, else "--start".
std::vector<std::string> narvo_args(bool preview);

// Starts Narvo.exe beside the running program without waiting for it; the companion's own single
// instance decides what a second start does. Errors: NARVO_MISSING, or the system's text of the start.
[[nodiscard]] std::expected<void, std::string> launch_narvo(bool preview);
// The same beside `program` (the path of the running executable; tests give another).
[[nodiscard]] std::expected<void, std::string> launch_narvo_beside(const std::filesystem::path& program, bool preview);

// Waits until the companion's window exists, at most `limit` (a companion that ends at once, with one
// screen only or handing over to a running one, is not waited for past it).
void wait_for_narvo(std::chrono::milliseconds limit);
// Posts WM_CLOSE to the companion's window when it runs, and gives it up to a second to go, so that a
// status read right after says it is off; reports nothing. A companion still starting (started by this
// process a moment ago, or holding its mutex with no window yet) is waited for, at most 3 s from its
// start, and then closed, so a quick "off" after "on" is kept.
void close_narvo();
// Whether the companion's window exists.
bool narvo_running();
// Posts WM_APP+2 to the companion's window when it runs; false when it does not.
bool reload_narvo();

// Status: {"on": the companion runs, "screens": [{"name", "rc": [x, y, w, h], "main"}...]} with the
// monitors in the system's enumeration order.
nlohmann::ordered_json narvo_status();

}  // namespace companion
