// Which programs run: the process finder the checkup, the recorder commands and the game modules share.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace diag {

// Of the given lower-case executable names, those that belong to at least one running process, each
// once, in the order the process list first shows them. Process names are cleaned as Windows text and
// lower-cased with the full Unicode rules before the byte-exact comparison. A process list that cannot
// be taken is an error, never "nothing running".
[[nodiscard]] os::Result<std::vector<std::string>> find_processes(std::span<const std::string_view> names);
[[nodiscard]] os::Result<std::vector<std::string>> find_processes(const std::vector<std::string>& names);

}  // namespace diag
