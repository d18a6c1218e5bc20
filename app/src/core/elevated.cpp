/*
 * Runs the executable again with elevation and waits for it, and decodes the request on the
 * worker's side. The executable override and the time limit sit in one mutex-guarded launcher. run
 * does not call fits, so checking the length is left to its caller.
 */
#include "app/src/core/elevated.h"

#include <mutex>

#include "platform/os/env.h"
#include "platform/os/hex.h"

namespace core::elevated {

namespace {

struct Launcher {
    std::mutex mu;
    std::optional<std::filesystem::path> exe;
    std::chrono::milliseconds wait{120000};
};

// Allocated once and never freed, so it outlasts the destruction of static objects at exit.
Launcher& launcher() {
    static Launcher* l = new Launcher;
    return *l;
}

constexpr std::size_t max_command_line = 32766;  // units before the final NUL

std::filesystem::path exe() {
    auto& l = launcher();
    std::lock_guard lock(l.mu);
    return l.exe ? *l.exe : os::exe_path();
}

}  // namespace

std::optional<std::string> request_of(std::string_view arg) {
    if (arg.size() > max_arg) return std::nullopt;
    return os::unhex(arg);
}

bool fits(std::string_view mode, std::size_t arg_size) {
    // the path counted in UTF-8 bytes, never fewer than its UTF-16 units; two quotes and two blanks
    return exe().string().size() + 2 + 1 + mode.size() + 1 + arg_size <= max_command_line;
}

os::Result<os::proc::Exit> run(std::string_view mode, std::string arg) {
    std::chrono::milliseconds wait;
    {
        // The scope releases the mutex before exe() locks it again; it is not recursive, and it
        // must not stay held while the worker runs.
        auto& l = launcher();
        std::lock_guard lock(l.mu);
        wait = l.wait;
    }
    os::proc::Launch launch{exe(), {std::string(mode), std::move(arg)}, "runas", true};
    return os::proc::run(launch, wait, true);
}

void set_exe(std::optional<std::filesystem::path> exe) {
    auto& l = launcher();
    std::lock_guard lock(l.mu);
    l.exe = std::move(exe);
}

void set_timeout(std::chrono::milliseconds wait) {
    auto& l = launcher();
    std::lock_guard lock(l.mu);
    l.wait = wait;
}

}  // namespace core::elevated
