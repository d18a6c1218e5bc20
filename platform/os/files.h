// Whole-file reads and atomic replacement of state files.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace os {

namespace fs = std::filesystem;

// The whole file as bytes.
[[nodiscard]] Result<std::string> read_file(const fs::path& path);

// Creates the folder and its missing parents (an existing folder is fine).
[[nodiscard]] Result<void> create_dirs(const fs::path& dir);

// Writes `bytes` to a temporary file beside `path` that no other writer uses, flushes it to disk and
// moves it over `path` with one replacing rename, so that a reader sees either the whole old or the whole
// new file. The parent folder must exist. On failure the old file is unchanged and the temporary is gone.
[[nodiscard]] Result<void> write_replace(const fs::path& path, std::string_view bytes);

// The unique temporary name write_replace uses next to `path` (exposed for tests).
[[nodiscard]] fs::path temp_name_for(const fs::path& path);

// Deletes a file; a missing file is not an error, a read-only one is refused (ACCESS_DENIED) as Windows does.
[[nodiscard]] Result<void> remove_file(const fs::path& path);

}  // namespace os
