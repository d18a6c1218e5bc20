// Microsoft Defender's quick scan through its command-line scanner, one scan at a time.
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/cmd/dispatch.h"

namespace mon {

struct ScanResult {
    std::string_view state;  // "other", "clean", "threats" or "error"
    std::string text;
};
nlohmann::ordered_json to_json(const ScanResult& r);

using ScanAnswer = std::expected<ScanResult, std::string>;

inline constexpr std::string_view scan_busy = "A scan is already running.";
inline constexpr std::string_view scanner_missing =
    "Defender's scanner was not found on this PC. Open Windows Security to scan from there.";
inline constexpr std::string_view scan_failed =
    "The scan could not be finished. Open Windows Security and run a quick scan from there.";
inline constexpr std::string_view scan_too_long =
    "The scan did not finish within an hour. Open Windows Security to see how it is going.";
// How long a quick scan may take before we stop waiting (Defender's own scan is left to run).
inline constexpr auto scan_limit = std::chrono::minutes(60);

// A folder name as version numbers ("4.18.24090.11-0": 4, 18, 24090, 11, 0): at least three parts,
// split at "." and "-", each an unsigned 32-bit decimal with an optional leading "+".
std::optional<std::vector<std::uint32_t>> version_parts(std::string_view name);
// The greatest version among the names (compared part by part, a longer list beating its prefix, the
// later name winning a tie); nothing when no name is a version.
std::optional<std::string> newest_version(const std::vector<std::string>& names);
// MpCmdRun.exe in the newest platform folder, else under Program Files; nothing when neither exists.
std::optional<std::filesystem::path> find_scanner(const std::optional<std::filesystem::path>& program_data,
                                                  const std::optional<std::filesystem::path>& program_files);
// The verdict for the scanner's exit code.
ScanResult scan_result(std::uint32_t exit_code);
// Whether Defender is the active antivirus: its service runs and it is not in passive mode.
bool defender_active();

// The scan itself: blocks until the scanner ends (at most scan_limit).
ScanAnswer defender_scan();

// The busy flag and the "defender" events around one scan; a second call while one runs is refused.
[[nodiscard]] cmd::Answer run_scan(const std::function<ScanAnswer()>& scan);

}  // namespace mon
