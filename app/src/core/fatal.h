// Broken invariants: the crash note crash.txt in the data folder, then an immediate end of the process.
#pragma once
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace core {

// crash.txt in the data folder.
std::filesystem::path crash_path();

// "Korvelin 0.4.0: <file>:<line>:<column>" then, when there is a message, ":\n<message>"; no line break
// at the end. The file is the project-relative source path.
std::string crash_note(std::string_view file, std::uint32_t line, std::uint32_t column,
                       std::optional<std::string_view> message);

// Writes the crash note (creating the data folder; every failure ignored) and ends the process at once,
// without unwinding. Callable from any thread.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());
[[noreturn]] void fatal_at(std::string_view file, std::uint32_t line, std::uint32_t column,
                           std::optional<std::string_view> message);

// Routes every other way the process can die of a broken invariant (uncaught exceptions through
// std::terminate; on Windows also faults that reach the unhandled-exception filter) to the crash note.
// Installed first thing by the entry point.
void install_panic_hook();

}  // namespace core
