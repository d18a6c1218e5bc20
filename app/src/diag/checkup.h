// The system checkup: hardware and software parts, fifteen check rows, vendor links and the board maker,
// read afresh on every call. It never fails: a reading that fails leaves out what needs it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/diag/check.h"
#include "app/src/diag/smbios.h"

namespace diag {

struct Part {
    std::string_view name;  // "Processor", "Graphics", "Motherboard", "BIOS", "Memory", "Windows", "Screens"
    std::string value;
    bool operator==(const Part&) const = default;
};

struct Report {
    std::vector<Part> parts;
    std::vector<Check> checks;
    std::map<std::string, std::string> links;  // "bios", "gear", "gpu" -> open_link ids; byte order
    std::string board;                         // BaseBoardManufacturer as read, "" when unreadable
};

// One monitor with its refresh rates.
struct ScreenRate {
    std::string name;  // "Main screen", or "Screen " and its position in the sorted monitor list
    std::uint32_t hz = 0, max_hz = 0;
    bool main = false;
    bool operator==(const ScreenRate&) const = default;
};

// One display adapter from the display class keys.
struct GpuEntry {
    std::string desc, version;
    std::uint64_t memory = 0;  // bytes
    std::string date;          // DriverDate as stored ("5-1-2024")
    bool operator==(const GpuEntry&) const = default;
};

// The four texts of HARDWARE\DESCRIPTION\System\BIOS, each "" when missing.
struct BoardValues {
    std::string maker, product, bios_version, bios_date;
};

struct YearMonth {
    std::int32_t year = 0, month = 0;
    bool operator==(const YearMonth&) const = default;
};

Report checkup();

// {"parts", "checks", "links", "board"}.
nlohmann::ordered_json to_json(const Report& r);

// --- the parts and links, pure ---

// ProcessorNameString without "(R)", "(TM)" and " CPU" (in that order), not trimmed again.
std::string processor_part(std::string name);
// Stable, memory descending.
void adapter_order(std::vector<GpuEntry>& list);
// The top adapter's name, with its memory in whole GB (halves up) from 1 GiB on.
std::string graphics_part(const GpuEntry& top);
std::string motherboard_part(const BoardValues& b);
std::string bios_part(const BoardValues& b);
std::string memory_part(const std::vector<MemoryModule>& modules, std::uint64_t total_phys);
// CurrentBuildNumber as a number: digits with an optional leading "+", 0 for anything else.
std::uint32_t parse_build(std::string_view text);
std::string windows_part(std::uint32_t build, std::string_view display_version);
std::string screens_part(std::size_t count);
std::optional<std::string> gpu_link(std::string_view desc);
std::optional<std::string> bios_link(std::string_view maker);

// --- the monitors ---

struct MonitorEntry {
    std::string device;
    std::int32_t x = 0;
    bool primary = false;
};
// Primary first, then by the left edge; stable.
void screen_order(std::vector<MonitorEntry>& list);
// (current rate, highest rate at the current resolution) of a display device; nothing when the
// current mode cannot be read.
std::optional<std::pair<std::uint32_t, std::uint32_t>> display_modes(std::string_view device);
// The named list: monitors in screen order whose current rate is known and above 1 Hz.
std::vector<ScreenRate> screen_rates(
    std::vector<MonitorEntry> list,
    const std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::string_view)>& modes);
std::vector<ScreenRate> monitors();

}  // namespace diag
