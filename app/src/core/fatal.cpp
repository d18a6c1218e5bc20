/*
 * Records an unrecoverable error in crash.txt and ends the process with status 134. fatal, the
 * terminate handler and the fault callback all lead to fatal_at, which writes the text from
 * crash_note over any earlier note.
 */
#include "app/src/core/fatal.h"

#include <cstdlib>
#include <exception>

#include "app/src/core/product.h"
#include "lib/config/config.h"
#include "platform/os/crash.h"
#include "platform/os/files.h"

namespace core {

std::filesystem::path crash_path() { return config::dir() / "crash.txt"; }

std::string crash_note(std::string_view file, std::uint32_t line, std::uint32_t column,
                       std::optional<std::string_view> message) {
    std::string note = std::string(PRODUCT) + " " + std::string(VERSION) + ": " + std::string(file) + ":" +
                       std::to_string(line) + ":" + std::to_string(column);
    if (message) note += ":\n" + std::string(*message);
    return note;
}

void fatal_at(std::string_view file, std::uint32_t line, std::uint32_t column, std::optional<std::string_view> message) {
    try {
        auto path = crash_path();
        (void)os::create_dirs(path.parent_path());
        (void)os::write_replace(path, crash_note(file, line, column, message));
    } catch (...) {
        // nothing may stop the process from ending
    }
    // Skips static destructors and atexit handlers, which could block or fail in a broken process.
    std::_Exit(134);
}

void fatal(std::string_view message, std::source_location where) {
    fatal_at(where.file_name(), where.line(), where.column(), message);
}

void install_panic_hook() {
    std::set_terminate([] {
        // Kept when no exception is in flight, for instance after a joinable std::thread was
        // destroyed.
        std::string message = "terminate called without an active exception";
        if (auto e = std::current_exception()) {
            try {
                // Rethrowing is how the handler gets at the exception's type and its text.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                message = ex.what();
            } catch (...) {
                message = "unknown exception";
            }
        }
        // This is the handler's own position, not that of the throw, so only the message tells
        // what went wrong.
        auto here = std::source_location::current();
        fatal_at(here.file_name(), here.line(), here.column(), message);
    });
    os::on_unhandled_fault([](const char* description) {
        auto here = std::source_location::current();
        fatal_at(here.file_name(), here.line(), here.column(), description);
    });
}

}  // namespace core
