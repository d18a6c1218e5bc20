// An exclusive lock on a small lock file, shared by every process of the program that opens the same
// path (flock on Linux, LockFileEx on Windows). Held until the object goes.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/os/error.h"

namespace os {

class FileLock {
public:
    [[nodiscard]] bool held() const { return held_ != nullptr; }
    void release() { held_.reset(); }

    // Opens (creating it when missing) the file and waits until this process holds it exclusively.
    // The folder must exist. Two locks on the same path in one process also exclude each other.
    [[nodiscard]] static Result<FileLock> acquire(const std::filesystem::path& path);
    // The same without waiting: nothing when another holder has it now.
    [[nodiscard]] static Result<std::optional<FileLock>> try_acquire(const std::filesystem::path& path);

private:
    // The platform's open lock file (a handle on Windows, a descriptor on the simulated PC).
    struct Held;
    struct Release {
        void operator()(Held* h) const;
    };
    std::unique_ptr<Held, Release> held_;
};

}  // namespace os
