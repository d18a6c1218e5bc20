// Simulated PC: what the simulated file system adds to the real files below the drive. Linux cannot
// set a file's creation time, so the machine records the creation times tests need. (The clock the file
// system compares ages with is the machine's clock, state/clock.h.)
#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace sim {

struct FileSys {
    // Creation times (FILETIME) by path below the drive, forward slashes ("Users/Player/x.tmp").
    // A file not listed reports the birth time Linux gives, else its last-write time.
    std::map<std::string, std::uint64_t> created;
};

void to_json(nlohmann::ordered_json& j, const FileSys& v);
void from_json(const nlohmann::ordered_json& j, FileSys& v);

}  // namespace sim
