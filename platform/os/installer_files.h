// Files of a downloaded installer: written whole and flushed, moved into place with one replacing
// rename, and held open while it is verified and started so that nobody can change it meanwhile.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "platform/os/error.h"

namespace os {

// A file open for reading. On Windows it is opened with FILE_SHARE_READ alone: while it is open, other
// processes can read and run it but cannot write, rename or delete it. (The simulated platform has no
// share modes: there it is a plain read-only descriptor.)
class HeldFile {
public:
    [[nodiscard]] static Result<HeldFile> open(const std::filesystem::path& path);
    // Up to buf.size() bytes; 0 at the end of the file.
    [[nodiscard]] Result<std::size_t> read(std::span<char> buf);
    [[nodiscard]] bool is_open() const { return held_ != nullptr; }
    void close() { held_.reset(); }

private:
    // The platform's open file (a handle on Windows, a descriptor on the simulated PC).
    struct Held;
    struct Release {
        void operator()(Held* h) const;
    };
    std::unique_ptr<Held, Release> held_;
};

// Creates or truncates the file, writes all of `bytes`, flushes them to disk and closes it. On failure
// the partial file is deleted.
[[nodiscard]] Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` over `to`, replacing it (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
[[nodiscard]] Result<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace os
