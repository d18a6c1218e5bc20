// The clean-up: old temporary files, crash dumps and the Recycle Bin, with their sizes, and the fixed
// drives with their free space. Deleting files here is the one destructive act of the program, so the
// walk deletes only plain files below the two item folders, never enters or removes a link or junction,
// keeps anything younger than the item's minimum age, and counts what it could not delete.
#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/drives.h"
#include "platform/os/recycle.h"

namespace cleanup {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// For a scan: what would go (skipped 0). For a clearing: what went, and the old files that could not go.
struct CleanSum {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t skipped = 0;
};

struct CleanItem {
    std::string id;
    std::string name;
    std::string about;
    CleanSum sum;
    bool tick = false;  // ticked by default on the page
};

struct Drive {
    std::string letter;  // "C:"
    std::uint64_t free = 0;  // bytes free for the caller
    std::uint64_t total = 0;
    std::optional<bool> spinning;  // nothing when the kind is unknown
    bool windows = false;          // the drive holds Windows
};

struct CleanScan {
    std::vector<CleanItem> items;  // "temp", "bin", "crash", always in this order
    std::vector<Drive> drives;     // fixed drives in letter order
};

struct Folder {
    fs::path path;  // canonical
    std::uint64_t min_age = 0;  // seconds
};

// The checked folder of an item ("temp": %LOCALAPPDATA%\Temp, one day; "crash":
// %LOCALAPPDATA%\CrashDumps, no minimum age); nothing for any other id or when a check fails.
std::optional<Folder> folder(std::string_view id);

// Whether a file time (FILETIME) is old enough: not in the future and at least min_age seconds before now.
bool old_enough(std::uint64_t time, std::uint64_t now, std::uint64_t min_age);

// Measures (del false) or deletes (del true) the old files below a folder into `sum`. depth is 0 at the
// top; folders are entered down to 40 levels below it.
void walk(const fs::path& dir, std::uint64_t min_age, bool del, CleanSum& sum, unsigned depth = 0);

// The shell's numbers for the bin (negative ones read as 0).
CleanSum bin_sum(const os::Result<os::recycle::Info>& info);
// The Recycle Bin: bytes and items, or zeros when it cannot be asked.
CleanSum recycle_bin();

// The fixed drives of `list` (the lettered drives) with their sizes and kind; `windows` is the Windows
// drive text ("C:"). A drive whose sizes are unknown or whose total is 0 is left out.
std::vector<Drive> drives(std::span<const os::drives::Drive> list, std::string_view windows);
// SystemDrive in upper case, or "C:" when it is not set.
std::string windows_drive();

CleanScan scan();
// Clears the ticked items, in the order given; an id given twice is handled twice, an unknown one is ignored.
CleanSum clear(std::span<const std::string> ids);

json sum_json(const CleanSum& s);
json to_json(const CleanScan& s);

}  // namespace cleanup
