// The fifteen check rows of the system checkup, each a pure function of its readings, and the helpers
// they share. A row whose reading failed is not made (nothing).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/diag/check.h"
#include "app/src/diag/checkup.h"
#include "app/src/diag/smbios.h"
#include "app/src/gear/devices.h"

namespace diag {

// --- shared helpers ---

struct BoardAdvice {
    std::string_view profile_steps;  // how to turn on the memory profile
    std::string_view bios_tool;      // the BIOS update tool
};
BoardAdvice board_advice(std::string_view maker);
// Month first, year last, any of "-", "/" and "." between: (year, month); nothing otherwise.
std::optional<YearMonth> parse_date(std::string_view text);
std::string age_text(std::int32_t months);
// The first six names, each cut to 28 characters, joined with ", ".
std::string join_six(const std::vector<std::string>& names);
// Months from `then` to `today` (negative for a date in the future).
std::int32_t months_between(YearMonth then, YearMonth today);

// --- rows hz to gear ---

std::optional<Check> row_hz(const std::vector<ScreenRate>& screens);
// battery_flag: GetSystemPowerStatus's BatteryFlag (bit 7: no battery or unknown).
std::optional<Check> row_ram(const std::vector<MemoryModule>& modules, std::string_view maker,
                             std::uint8_t battery_flag);
std::optional<Check> row_load(std::uint32_t load);
Check row_start(const std::vector<std::string>& names);
// The NVIDIA driver number of a Windows driver version (32.0.15.6636 -> 566.36), else the version.
std::string nvidia_version(std::string_view version);
std::optional<Check> row_gpu(const GpuEntry& top, YearMonth today);

// The recorder table: fifteen screen-recording and clipping programs.
struct Recorder {
    std::string_view exe;   // lower case
    std::string_view name;  // display name; several executables share one
    bool sure;              // records whenever it runs
};
std::span<const Recorder> recorders();
// running: the table executables that run (any order).
Check row_rec(const std::vector<std::string>& running, bool game_bar_recording);
// GameDVR's HistoricalCaptureEnabled and AppCaptureEnabled (nothing when missing).
bool game_bar_recording(std::optional<std::uint64_t> historical, std::optional<std::uint64_t> app);

struct MouseSettings {
    bool key = false;  // Control Panel\Mouse opened
    std::optional<std::string> speed, sensitivity;  // MouseSpeed, MouseSensitivity
};
Check row_accel(const MouseSettings& m);

struct GearRow {
    Check check;
    std::optional<std::string> link;  // the `gear` link
};
std::optional<GearRow> row_gear(const gear::Devices& d);

// --- rows bios to win ---

std::optional<Check> row_bios(const BoardValues& b, YearMonth today);

struct SpaceDrive {
    std::string name;  // "C:"
    std::uint64_t free = 0, total = 0;
    std::uint8_t kind = 2;  // seek_penalty: 0 SSD, 1 spinning, 2 unknown
    bool windows = false;
};
// "{:.1} TB" from 1000 GiB, else whole GB.
std::string size_text(std::uint64_t bytes);
std::optional<Check> row_space(const std::vector<SpaceDrive>& drives);
std::optional<Check> row_drive(std::uint8_t kind);
// data1: the first 32 bits of the active scheme's GUID; ac_line and battery_flag of the power status.
std::optional<Check> row_power(std::optional<std::uint32_t> data1, std::uint8_t ac_line, std::uint8_t battery_flag);
// auto_game_mode: GameBar's AutoGameModeEnabled, nothing when missing.
std::optional<Check> row_game(std::uint32_t build, std::optional<std::uint64_t> auto_game_mode);
Check row_up(std::uint64_t ms);
std::optional<Check> row_win(std::uint32_t build);

}  // namespace diag
