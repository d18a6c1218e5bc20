// Simulated PC: firmware tables (the raw SMBIOS table, as GetSystemFirmwareTable('RSMB') returns it)
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Machine;

struct Firmware {
    std::vector<std::uint8_t> smbios;  // 8-byte raw header, then the structures (JSON: hex text)
    bool fails = false;                // the table cannot be read
};

// One SMBIOS structure for building tables: the formatted area after its 4-byte header (type, length,
// handle) and its strings (referred to as 1, 2, ... from the formatted area).
struct SmbiosStructure {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> formatted;
    std::vector<std::string> strings;
};
// The raw table (header with version 3.5 and the length, the structures with handles 0, 1, ..., and the
// end-of-table structure).
std::vector<std::uint8_t> smbios_table(const std::vector<SmbiosStructure>& structures);

void to_json(nlohmann::ordered_json& j, const Firmware& v);
void from_json(const nlohmann::ordered_json& j, Firmware& v);
// The built-in gaming PC's firmware: BIOS, system, board and four memory slots with two DDR5 sticks.
void defaults(Firmware& v);
// The firmware-derived registry keys Windows fills at start (HARDWARE\DESCRIPTION\System: BIOS values,
// processor name), matching defaults().
void hardware_registry(Machine& m);

}  // namespace sim
