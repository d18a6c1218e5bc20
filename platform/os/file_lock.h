// An exclusive lock on a small lock file, shared by every process of the program that opens the same
// path (flock on Linux, LockFileEx on Windows). Held until the object goes.
#pragma once
#include <cstdint>
#include <filesystem>

#include "platform/os/error.h"

namespace os {

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& o) noexcept : h_(o.h_) { o.h_ = invalid; }
    FileLock& operator=(FileLock&& o) noexcept {
        if (this != &o) {
            release();
            h_ = o.h_;
            o.h_ = invalid;
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    [[nodiscard]] bool held() const { return h_ != invalid; }
    void release();

    // Opens (creating it when missing) the file and waits until this process holds it exclusively.
    // The folder must exist. Two locks on the same path in one process also exclude each other.
    [[nodiscard]] static Result<FileLock> acquire(const std::filesystem::path& path);

private:
    static constexpr std::intptr_t invalid = -1;
    explicit FileLock(std::intptr_t h) : h_(h) {}
    std::intptr_t h_ = invalid;
};

}  // namespace os
