// Drives: the lettered volumes with their kind, size and free space, and the seek-penalty query of the
// physical disk behind each.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace os::drives {

enum class Type : std::uint32_t { unknown = 0, no_root = 1, removable = 2, fixed = 3, remote = 4, cdrom = 5, ramdisk = 6 };

struct Drive {
    std::string root;  // "C:\"
    Type type = Type::unknown;
    std::string label;                 // volume label, may be empty
    std::uint64_t total = 0, free = 0;  // bytes (free = available to the user)
    bool sizes_known = false;
};

// The lettered drives in letter order (GetLogicalDrives, GetDriveTypeW, GetDiskFreeSpaceExW,
// GetVolumeInformationW).
[[nodiscard]] std::vector<Drive> list();

// IOCTL_STORAGE_QUERY_PROPERTY / StorageDeviceSeekPenaltyProperty on the volume "\\.\<volume>"
// (volume: "C:"): true when the disk has a seek penalty (spinning), false when not (solid-state); nothing
// when the device cannot be opened or asked.
[[nodiscard]] std::optional<bool> seek_penalty(const std::string& volume);

}  // namespace os::drives
