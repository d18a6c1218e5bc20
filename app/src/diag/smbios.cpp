#include "app/src/diag/smbios.h"

namespace diag {

namespace {

std::uint16_t word(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t dword(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// One type-17 structure (s points at its start, len is its formatted length, at least 14 and inside
// the buffer); false when the module has no size and is skipped.
bool module(const std::uint8_t* s, std::size_t len, MemoryModule& m) {
    std::uint16_t size = word(s + 12);
    if (size == 0xFFFF || size == 0) return false;
    if (size == 0x7FFF) {
        if (len < 32) return false;
        m.size_mb = dword(s + 28) & 0x7FFFFFFFu;
    } else if (size & 0x8000) {
        m.size_mb = (size & 0x7FFFu) / 1024;
    } else {
        m.size_mb = size;
    }
    if (m.size_mb == 0) return false;
    m.kind = len >= 19 ? memory_kind(s[18]) : std::string_view{};
    if (len >= 23) {
        std::uint16_t v = word(s + 21);
        m.speed = v != 0xFFFF ? v : len >= 88 ? dword(s + 84) : 0;
    }
    if (len >= 34) {
        std::uint16_t v = word(s + 32);
        m.configured = v != 0xFFFF ? v : len >= 92 ? dword(s + 88) : 0;
    }
    return true;
}

}  // namespace

std::string_view memory_kind(std::uint8_t type) {
    switch (type) {
        case 24: return "DDR3";
        case 26: return "DDR4";
        case 27:
        case 28:
        case 29:
        case 30: return "LPDDR";
        case 34: return "DDR5";
        case 35: return "LPDDR5";
        default: return "";
    }
}

std::vector<MemoryModule> memory_modules(std::span<const std::uint8_t> table) {
    std::vector<MemoryModule> out;
    if (table.size() < 8) return out;
    const std::uint8_t* data = table.data();
    const std::size_t end = table.size();
    std::size_t at = 8;  // the raw SMBIOS header comes first
    while (end - at >= 4) {
        const std::uint8_t* s = data + at;
        std::uint8_t type = s[0];
        std::size_t len = s[1];
        if (type == 127 || len < 4 || len > end - at) break;
        if (type == 17 && len > 13) {
            MemoryModule m;
            if (module(s, len, m)) out.push_back(m);
        }
        // the string set ends with two zero bytes; without them the table is cut short
        std::size_t p = at + len;
        while (p + 1 < end && !(data[p] == 0 && data[p + 1] == 0)) ++p;
        if (p + 1 >= end) break;
        at = p + 2;
    }
    return out;
}

}  // namespace diag
