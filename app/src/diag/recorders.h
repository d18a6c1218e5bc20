// The recorder commands behind the page's "Close the extras" dialog: which recording and clipping
// programs run, and asking them (or forcing them) to close.
#pragma once
#include <chrono>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace diag {

struct RunningRecorder {
    std::string_view exe, name;
    bool sure = false;
    bool operator==(const RunningRecorder&) const = default;
};

// The answer when the process list cannot be taken: the commands never report "nothing running" then.
inline constexpr std::string_view no_process_list =
    "Windows would not list the running programs, so Korvelin cannot tell which recorders are open. Try again in a "
    "moment.";

// One element per display name, with the first of its running executables in table order.
[[nodiscard]] std::expected<std::vector<RunningRecorder>, std::string> recorders_running();

// The table executables of the given display names, in table order (unknown names are ignored).
std::vector<std::string_view> kill_list(const std::vector<std::string>& names);
// taskkill's arguments for one executable.
std::vector<std::string> taskkill_args(std::string_view exe, bool force);

using Sleeper = std::function<void(std::chrono::milliseconds)>;
// Runs taskkill for each executable of the display names, waits 900 ms and answers the display names
// still running, each once in table order.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> recorders_close(const std::vector<std::string>& names, bool force,
                                                                     const Sleeper& sleep);
[[nodiscard]] std::expected<std::vector<std::string>, std::string> recorders_close(const std::vector<std::string>& names,
                                                                     bool force);

nlohmann::ordered_json to_json(const RunningRecorder& r);

}  // namespace diag
