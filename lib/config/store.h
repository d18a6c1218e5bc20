// State files: pretty and compact JSON as the program writes them, and the atomic save that every owner
// of a file in the data folder uses. They are read through os::json::read.
#pragma once
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace store {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Two-space indentation, keys in insertion order, non-ASCII as it is, no line break at the end.
std::string pretty(const json& j);
// No blanks at all.
std::string compact(const json& j);

// The file's bytes, or nothing when it is missing or cannot be read.
std::optional<std::string> read(const fs::path& path);

// Writes `bytes` to folder/name atomically: creates the folder and its parents, then replaces the file
// through a temporary file of its own and one replacing rename. Before replacing, an existing file that
// `readable` rejects is moved aside to "<name>.bad-<unix seconds>", so a file we could not read is never
// silently lost. The error is the system's ("... (os error N)" through Error::text).
[[nodiscard]] os::Result<void> save(const fs::path& folder, std::string_view name, std::string_view bytes,
                                    const std::function<bool(std::string_view)>& readable = {});

// Deletes the temporary files a killed save left in `folder`: "<name>.<pid>-<n>.tmp" (the names the
// atomic save gives them) whose process no longer runs. A temporary of a running process (a save in
// flight) and every other file are left alone. Gives the number deleted.
std::size_t sweep_temporaries(const fs::path& folder);
// The process id in such a name; nothing for any other name.
std::optional<unsigned long> temporary_owner(std::string_view file_name);

// Moves path aside to "<name>.bad-<unix seconds>" (a number is added if that name is taken); gives the
// new path, or nothing when the rename failed.
std::optional<fs::path> keep_aside(const fs::path& path);

}  // namespace store
