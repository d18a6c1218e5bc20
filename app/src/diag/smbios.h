// The memory devices of the firmware's SMBIOS table ("RSMB": an 8-byte header, then the structures).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace diag {

// One installed memory module (an SMBIOS type-17 structure with a size).
struct MemoryModule {
    std::string_view kind;       // "DDR4", "DDR5", "LPDDR5"...; "" when the type is another
    std::uint64_t size_mb = 0;
    std::uint32_t speed = 0;       // rated, MT/s; 0 unknown
    std::uint32_t configured = 0;  // configured, MT/s; 0 unknown
    bool operator==(const MemoryModule&) const = default;
};

// The modules in table order. Bounds-checked throughout: a truncated or malformed table gives the
// modules before the damage and never reads past the buffer.
std::vector<MemoryModule> memory_modules(std::span<const std::uint8_t> table);

// The type byte at offset 18 as a kind word.
std::string_view memory_kind(std::uint8_t type);

}  // namespace diag
