// Simulated PC: Microsoft Defender (its service, its platform folders and the command-line scanner)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Defender {
    bool manager_fails = false;                // the service manager cannot be opened
    std::optional<std::uint32_t> service = 4;  // WinDefend's state (4 running, 1 stopped); nothing: not installed
    // version folders under ProgramData\Microsoft\Windows Defender\Platform that hold MpCmdRun.exe; they
    // are laid out on the simulated drive when the service is first asked about
    std::vector<std::string> platform = {"4.18.24050.7-0", "4.18.24090.11-0"};
    bool program_files_scanner = true;         // Program Files\Windows Defender\MpCmdRun.exe likewise
    std::uint32_t scan_exit = 0;               // the scanner's exit code (0 clean, 2 threats)
    std::uint32_t scan_ms = 2500;              // how long a quick scan takes
    std::uint32_t scans = 0;                   // quick scans run so far
};

void to_json(nlohmann::ordered_json& j, const Defender& v);
void from_json(const nlohmann::ordered_json& j, Defender& v);

}  // namespace sim
