// Windows programs the simulated PC imitates in-process (taskkill.exe, the companion, ...). Starting a
// program through the seam runs its tool when one is registered under its file name; otherwise a real
// executable at that path is started as a child process, and anything else is "not found".
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/process.h"

namespace sim {

// Gets the launch, may change the machine (through sim::write), and gives the exit code.
using Tool = std::function<std::uint32_t(const os::proc::Launch&)>;

// Registers (or replaces) the tool for a file name, ASCII case ignored; tests use it too.
void add_tool(std::string name, Tool tool);
void remove_tool(std::string_view name);
std::optional<Tool> find_tool(std::string_view name);

// Registers the built-in tools again (they are in place from the start); tests restore them with it.
void builtin_tools();

}  // namespace sim
