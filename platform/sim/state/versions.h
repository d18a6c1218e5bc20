// Simulated PC: file version resources of programs (GetFileVersionInfoW)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct FileVersion {
    std::string path;         // Windows path of the file, compared ignoring ASCII case
    std::string description;  // FileDescription
    std::string product;      // ProductName
    std::string version;      // FileVersion text ("1.0.9170.0")
    std::string language = "040904b0";  // the string table (language and code page, hexadecimal)
};

struct Versions {
    std::vector<FileVersion> files;  // files without an entry have no version resource
};

// The VS_VERSIONINFO block Windows would return for the entry.
std::vector<std::uint8_t> version_block(const FileVersion& f);

void to_json(nlohmann::ordered_json& j, const Versions& v);
void from_json(const nlohmann::ordered_json& j, Versions& v);
// Version resources of the built-in gaming PC's running programs.
void defaults(Versions& v);

}  // namespace sim
