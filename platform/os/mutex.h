// Named mutexes of the session ("Local\..."), the way separate processes of the program agree that only
// one of them does a job (the Korv Mode agent). Windows: CreateMutexW / OpenMutexW; the simulated PC: a
// lock file per name below its drive, the same files the framework's claim_mutex uses.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/os/error.h"

namespace os {

class NamedMutex {
public:
    NamedMutex() = default;
    NamedMutex(NamedMutex&& o) noexcept : h_(o.h_) { o.h_ = invalid; }
    NamedMutex& operator=(NamedMutex&& o) noexcept {
        if (this != &o) {
            release();
            h_ = o.h_;
            o.h_ = invalid;
        }
        return *this;
    }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex() { release(); }

    [[nodiscard]] bool held() const { return h_ != invalid; }
    // Closes this process's handle; the name is free again once no process has one open.
    void release();

    // Creates the mutex, not owned. ALREADY_EXISTS (183) when a process has it open already; then this
    // process keeps no handle.
    [[nodiscard]] static Result<NamedMutex> create(std::string_view name);

private:
    static constexpr std::intptr_t invalid = -1;
    explicit NamedMutex(std::intptr_t h) : h_(h) {}
    std::intptr_t h_ = invalid;
};

// Whether a process has a mutex of that name open (OpenMutexW with SYNCHRONIZE access; the handle is
// closed at once).
[[nodiscard]] bool mutex_exists(std::string_view name);

}  // namespace os
