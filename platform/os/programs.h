// Whether a program the main program starts from its own folder (the companion) is there at all.
#pragma once
#include <filesystem>

namespace os::proc {

// True when anything (a file, or a folder that then fails to start) lies at `exe`. On the simulated PC a
// program it imitates (a tool registered under the file name) counts as present wherever it is looked
// for, just as start() runs that tool for any path with the file name.
[[nodiscard]] bool present(const std::filesystem::path& exe);

}  // namespace os::proc
