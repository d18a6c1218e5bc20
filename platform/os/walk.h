// Folder walking for the clean-up: the entries of a folder with their attributes, sizes and times as
// the file system reports them for the entry itself (links and junctions are reported, never
// followed), final paths, the system clock in file-time units, and deleting one file or one empty
// folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace os::walk {

namespace fs = std::filesystem;

// File attribute bits, as Windows numbers them.
inline constexpr std::uint32_t READONLY = 0x1;
inline constexpr std::uint32_t DIRECTORY = 0x10;
inline constexpr std::uint32_t REPARSE_POINT = 0x400;  // symbolic links, junctions, mount points

// File times are Windows FILETIME values: 100 ns units since 1601-01-01 UTC.
struct Entry {
    fs::path name;  // the name inside its folder
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;  // bytes; 0 for folders
    std::uint64_t created = 0, written = 0;
    std::uint32_t reparse_tag = 0;  // for a reparse point, its tag (IO_REPARSE_TAG_*)
};

// Symbolic links and junctions: reparse points whose tag has the name-surrogate bit.
[[nodiscard]] inline bool name_surrogate(const Entry& e) {
    return (e.attributes & REPARSE_POINT) && (e.reparse_tag & 0x20000000u);
}

// The entries of a folder without "." and "..", in the order the file system gives them. Entries whose
// metadata cannot be read are left out.
[[nodiscard]] Result<std::vector<Entry>> list(const fs::path& dir);

// The entry itself (a link is described, not its target; a reparse point whose tag cannot be read is an
// error).
[[nodiscard]] Result<Entry> info(const fs::path& path);

// The path with every link, junction and "." or ".." resolved, as the file system names the object
// (GetFinalPathNameByHandleW, without the "\\?\" prefix). The object must exist.
[[nodiscard]] Result<fs::path> canonical(const fs::path& path);

// Deletes the plain file at `path`. The entry itself is opened (never a link's target) and deleted
// through that handle only when it is a file, not a folder nor a reparse point, and its final path is
// `path`; otherwise ACCESS_DENIED. A file another program holds open without delete sharing gives
// SHARING_VIOLATION, a read-only file ACCESS_DENIED.
[[nodiscard]] Result<void> delete_file(const fs::path& path);

// Removes an empty folder (RemoveDirectoryW: a folder with anything in it is left and gives an error).
[[nodiscard]] Result<void> remove_dir(const fs::path& path);

// The current system time as a FILETIME value.
[[nodiscard]] std::uint64_t now();

}  // namespace os::walk
