// Simulated PC: what the simulated file system adds to the real files below the drive. Linux cannot
// set a file's creation time, so the machine records the creation times tests need; and the clock the
// file system compares ages with can be fixed.
#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sim {

struct FileSys {
    // FILETIME of "now" (100 ns since 1601); nothing: the real clock.
    std::optional<std::uint64_t> now;
    // Creation times (FILETIME) by path below the drive, forward slashes ("Users/Player/x.tmp").
    // A file not listed reports the birth time Linux gives, else its last-write time.
    std::map<std::string, std::uint64_t> created;
};

void to_json(nlohmann::ordered_json& j, const FileSys& v);
void from_json(const nlohmann::ordered_json& j, FileSys& v);
// The built-in gaming PC's file system: the real clock, no recorded creation times.
void defaults(FileSys& v);

}  // namespace sim
