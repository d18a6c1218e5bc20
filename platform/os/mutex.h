// Named mutexes of the session ("Local\..."), the way separate processes of the program agree that only
// one of them does a job (the Korv Mode agent). Windows: CreateMutexW / OpenMutexW; the simulated PC: a
// lock file per name below its drive, the same files the framework's claim_mutex uses.
#pragma once
#include <memory>
#include <string_view>

#include "platform/os/error.h"

namespace os {

class NamedMutex {
public:
    [[nodiscard]] bool held() const { return held_ != nullptr; }
    // Closes this process's handle; the name is free again once no process has one open.
    void release() { held_.reset(); }

    // Creates the mutex, not owned. ALREADY_EXISTS (183) when a process has it open already; then this
    // process keeps no handle.
    [[nodiscard]] static Result<NamedMutex> create(std::string_view name);

private:
    // The platform's open mutex (a handle on Windows, a locked file on the simulated PC).
    struct Held;
    struct Release {
        void operator()(Held* h) const;
    };
    std::unique_ptr<Held, Release> held_;
};

// Whether a process has a mutex of that name open (OpenMutexW with SYNCHRONIZE access; the handle is
// closed at once).
[[nodiscard]] bool mutex_exists(std::string_view name);

}  // namespace os
