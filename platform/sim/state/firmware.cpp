/*
 * Builds the raw SMBIOS table of the built-in PC byte by byte, and writes the matching registry
 * values. One function per structure fills an Area at the offsets of the SMBIOS specification and
 * returns it with its strings; smbios_table() then adds headers, handles and terminators. Inside
 * an Area a text is only a number, counted from 1 into the structure's string list, so the strings
 * and the bytes that refer to them must be changed together.
 */
#include "platform/sim/state/firmware.h"

#include "platform/sim/machine.h"
#include "platform/sim/state/json_fields.h"

namespace sim {

namespace {

// The built-in PC, shared by the SMBIOS table and the registry values Windows derives from it.
constexpr const char* bios_vendor = "American Megatrends International, LLC.";
constexpr const char* bios_version = "1.F0";
constexpr const char* bios_date = "10/17/2024";
constexpr const char* board_maker = "Micro-Star International Co., Ltd.";
constexpr const char* board_product = "MAG B650 TOMAHAWK WIFI (MS-7D75)";
constexpr const char* system_product = "MS-7D75";
// The trailing spaces go into the registry as they are. The table has no processor structure, so
// only hardware_registry() uses this.
constexpr const char* processor = "AMD Ryzen 7 7800X3D 8-Core Processor          ";

// Little-endian field writers over a formatted area.
struct Area {
    std::vector<std::uint8_t> b;
    explicit Area(std::size_t length) : b(length - 4, 0) {}  // the 4-byte header is added by smbios_table
    // Offsets count from the structure's start, header included. at() throws for one inside the
    // header (off - 4 wraps to a huge index) or past the length. In bios(), length 0x1A gives 22
    // bytes, and u16(0x18, 32) fills the last two with 0x20 and 0x00.
    void u8(std::size_t off, std::uint8_t v) { b.at(off - 4) = v; }
    void u16(std::size_t off, std::uint16_t v) { u8(off, std::uint8_t(v)), u8(off + 1, std::uint8_t(v >> 8)); }
    void u32(std::size_t off, std::uint32_t v) { u16(off, std::uint16_t(v)), u16(off + 2, std::uint16_t(v >> 16)); }
};

SmbiosStructure bios() {
    Area a(0x1A);
    a.u8(0x04, 1);          // vendor
    a.u8(0x05, 2);          // version
    a.u16(0x06, 0xF000);    // starting segment
    a.u8(0x08, 3);          // release date
    a.u8(0x09, 0xFF);       // ROM size: see the extended size
    a.u32(0x0A, 0x7BCB9880);  // characteristics
    a.u16(0x12, 0x0F03);
    a.u8(0x14, 5), a.u8(0x15, 27);
    a.u8(0x16, 0xFF), a.u8(0x17, 0xFF);
    a.u16(0x18, 32);        // 32 MB
    return {0, a.b, {bios_vendor, bios_version, bios_date}};
}

SmbiosStructure system() {
    Area a(0x1B);
    a.u8(0x04, 1), a.u8(0x05, 2), a.u8(0x06, 3), a.u8(0x07, 4);
    // A fixed pattern, so each run gives the same id: 3A 41 48 and so on up to A3.
    for (int i = 0; i < 16; ++i) a.u8(0x08 + i, std::uint8_t(0x3A + i * 7));  // UUID
    a.u8(0x18, 6);  // wake-up: power switch
    a.u8(0x19, 5), a.u8(0x1A, 6);
    return {1, a.b, {"Micro-Star International Co., Ltd.", system_product, "1.0", "To be filled by O.E.M.",
                     "To be filled by O.E.M.", "To be filled by O.E.M."}};
}

SmbiosStructure board() {
    Area a(0x0F);
    a.u8(0x04, 1), a.u8(0x05, 2), a.u8(0x06, 3), a.u8(0x07, 4), a.u8(0x08, 5);
    a.u8(0x09, 0x09);  // hosting board, replaceable
    a.u8(0x0A, 6);
    a.u16(0x0B, 1);    // chassis handle
    a.u8(0x0D, 0x0A);  // motherboard
    return {2, a.b, {board_maker, board_product, "1.0", "07D7511_N71E123456", "To be filled by O.E.M.",
                     "To be filled by O.E.M."}};
}

SmbiosStructure memory_array() {
    Area a(0x17);
    a.u8(0x04, 0x03);              // system board
    a.u8(0x05, 0x03);              // system memory
    a.u8(0x06, 0x03);              // no error correction
    a.u32(0x07, 0x80000000);       // see the extended capacity
    a.u16(0x0B, 0xFFFE);
    a.u16(0x0D, 4);                // four slots
    std::uint64_t kb = 192ull * 1024 * 1024;  // extended maximum capacity: 192 GB
    a.u32(0x0F, std::uint32_t(kb)), a.u32(0x13, std::uint32_t(kb >> 32));
    return {16, a.b, {}};
}

// A DDR5 slot (SMBIOS 3.3 layout, 92 bytes); size 0 is an empty slot.
SmbiosStructure memory_device(const char* slot, const char* bank, std::uint16_t size_mb, std::uint16_t rated,
                              std::uint16_t configured) {
    Area a(0x5C);
    bool filled = size_mb != 0;
    a.u16(0x04, 4);                    // the array's handle
    a.u16(0x06, 0xFFFE);
    // 64 for both the total and the data width means no extra error-correction bits; 0xFFFF means
    // unknown.
    a.u16(0x08, filled ? 64 : 0xFFFF);
    a.u16(0x0A, filled ? 64 : 0xFFFF);
    // In megabytes and below 0x7FFF, since that value and the top bit have other meanings in this
    // field. 16384 (0x4000) fits; 32768 (0x8000) would not.
    a.u16(0x0C, size_mb);
    a.u8(0x0E, 0x09);                  // DIMM
    // Strings 1 and 2 are slot and bank; 3 to 6 below are maker, serial number, asset tag and part
    // number, so both string lists at the end need six entries.
    a.u8(0x10, 1), a.u8(0x11, 2);
    a.u8(0x12, filled ? 0x22 : 0x02);  // DDR5, or unknown
    a.u16(0x13, filled ? 0x0080 : 0x0004);
    a.u16(0x15, rated);
    a.u8(0x17, 3), a.u8(0x18, 4), a.u8(0x19, 5), a.u8(0x1A, 6);
    a.u8(0x1B, filled ? 1 : 0);
    a.u16(0x20, configured);
    if (filled) {
        a.u16(0x22, 1100), a.u16(0x24, 1350), a.u16(0x26, 1100);
        a.u8(0x28, 3);                 // DRAM
        a.u16(0x29, 0x0004);
        a.u16(0x2C, 0xCE80);           // module maker
        a.u16(0x2E, 0);
        // Lowest byte first: 16384 MB is 0x400000000 bytes, so only the fifth byte, at 0x40, is
        // not zero (it is 4).
        std::uint64_t bytes = std::uint64_t(size_mb) << 20;
        for (int i = 0; i < 8; ++i) a.u8(0x3C + i, std::uint8_t(bytes >> (8 * i)));  // volatile size
    }
    if (filled) return {17, a.b, {slot, bank, "Samsung", "00000000", "Not Specified", "M323R2GA3DB0-CWMOD"}};
    return {17, a.b, {slot, bank, "Unknown", "Unknown", "Unknown", "Unknown"}};
}

}  // namespace

// The end structure takes the handle after the last input. Strings must not be empty or hold a
// zero byte, since two zeros in a row end a structure. An empty input gives 14 bytes: the 8-byte
// header with length 6, then 7F 04 00 00 00 00.
std::vector<std::uint8_t> smbios_table(const std::vector<SmbiosStructure>& structures) {
    std::vector<std::uint8_t> body;
    std::uint16_t handle = 0;
    auto add = [&](std::uint8_t type, const std::vector<std::uint8_t>& formatted, const std::vector<std::string>& strings) {
        body.push_back(type);
        // The length is a single byte and includes the 4 header bytes, so formatted may have at
        // most 251.
        body.push_back(std::uint8_t(formatted.size() + 4));
        body.push_back(std::uint8_t(handle));
        body.push_back(std::uint8_t(handle >> 8));
        ++handle;
        body.insert(body.end(), formatted.begin(), formatted.end());
        for (auto& s : strings) {
            body.insert(body.end(), s.begin(), s.end());
            body.push_back(0);
        }
        // A structure without strings still has to end in two zeros; with strings, the last one's
        // terminator is the first of the two.
        if (strings.empty()) body.push_back(0);
        body.push_back(0);
    };
    for (auto& s : structures) add(s.type, s.formatted, s.strings);
    add(127, {}, {});
    std::vector<std::uint8_t> out = {0, 3, 5, 0};
    // Taken after the end structure is in, and without the 8 header bytes.
    auto n = std::uint32_t(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

SIM_JSON(Firmware, smbios, fails)

void defaults(Firmware& v) {
    // two 16 GB DDR5-6000 sticks that run at the JEDEC 4800 until the memory profile is switched on
    v.smbios = smbios_table({
        bios(),
        system(),
        board(),
        memory_array(),
        memory_device("DIMMA1", "P0 CHANNEL A", 0, 0, 0),
        memory_device("DIMMA2", "P0 CHANNEL A", 16384, 6000, 4800),
        memory_device("DIMMB1", "P0 CHANNEL B", 0, 0, 0),
        memory_device("DIMMB2", "P0 CHANNEL B", 16384, 6000, 4800),
    });
    v.fails = false;
}

void hardware_registry(Machine& m) {
    const char* b = "HKLM\\HARDWARE\\DESCRIPTION\\System\\BIOS";
    put(m, b, "BaseBoardManufacturer", os::reg::sz(board_maker));
    put(m, b, "BaseBoardProduct", os::reg::sz(board_product));
    put(m, b, "BaseBoardVersion", os::reg::sz("1.0"));
    put(m, b, "BIOSVendor", os::reg::sz(bios_vendor));
    put(m, b, "BIOSVersion", os::reg::sz(bios_version));
    put(m, b, "BIOSReleaseDate", os::reg::sz(bios_date));
    // This text is written out in system() as well; change both together.
    put(m, b, "SystemManufacturer", os::reg::sz("Micro-Star International Co., Ltd."));
    put(m, b, "SystemProductName", os::reg::sz(system_product));
    const char* cpu = "HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    put(m, cpu, "ProcessorNameString", os::reg::sz(processor));
    put(m, cpu, "Identifier", os::reg::sz("AMD64 Family 25 Model 97 Stepping 2"));
    put(m, cpu, "VendorIdentifier", os::reg::sz("AuthenticAMD"));
    put(m, cpu, "~MHz", os::reg::dword(4200));
}

}  // namespace sim
