// SetupAPI device lists over the Windows API.
#include <windows.h>
#include <devpropdef.h>
#include <setupapi.h>

#include "platform/os/devices.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::devices {

namespace {

// DEVPKEY_Device_BusReportedDeviceDesc
const DEVPROPKEY bus_reported_desc = {{0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

// The -1 is what lets parse_guid refuse a dash or brace that falls inside a pair of digits.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "{4d36e96f-e325-11ce-bfc1-08002be10318}"
std::optional<GUID> parse_guid(std::string_view s) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return std::nullopt;
    std::uint8_t b[16];
    std::size_t n = 0;
    for (std::size_t i = 1; i + 1 < s.size();) {
        if (s[i] == '-') {
            // Of the 36 characters between the braces, sixteen pairs take 32, so the other four
            // must be dashes, and these are the places where they may stand. Checking the place
            // here and the count of bytes at the end is therefore enough to fix the whole layout.
            if (i != 9 && i != 14 && i != 19 && i != 24) return std::nullopt;
            ++i;
            continue;
        }
        int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0 || n == 16) return std::nullopt;
        b[n++] = std::uint8_t(hi << 4 | lo);
        i += 2;
    }
    if (n != 16) return std::nullopt;
    GUID g;
    // The first three fields are written as numbers, highest byte first: 4d 36 e9 6f becomes
    // 0x4d36e96f. The last eight bytes are copied in the order of the text.
    g.Data1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    g.Data2 = std::uint16_t(b[4] << 8 | b[5]);
    g.Data3 = std::uint16_t(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

// Returns the value's raw bytes, cut to the size the call reports. A value larger than the fixed
// buffer makes the call fail, so it comes back empty, just as a property the device does not have.
std::vector<std::uint8_t> registry_property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD prop) {
    std::vector<std::uint8_t> buf(registry_property_bytes);
    DWORD type = 0, size = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &data, prop, &type, buf.data(), DWORD(buf.size()), &size))
        return {};
    buf.resize(std::min<std::size_t>(size, buf.size()));
    return buf;
}

}  // namespace

Result<std::vector<Entry>> list(std::optional<std::string_view> setup_class, std::size_t max) {
    std::optional<GUID> cls;
    if (setup_class) {
        cls = parse_guid(*setup_class);
        if (!cls) return std::unexpected(win32::error(ERROR_INVALID_PARAMETER));
    }
    // Without a class the GUID pointer is null, and the all-classes flag is then needed to get a
    // list. Both cases keep to devices that are present.
    win32::DeviceList l(::SetupDiGetClassDevsW(cls ? &*cls : nullptr, nullptr, nullptr,
                                               cls ? DIGCF_PRESENT : DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!l) return std::unexpected(win32::last_error());
    std::vector<Entry> out;
    for (DWORD i = 0; i < max; ++i) {
        SP_DEVINFO_DATA data{};
        // SetupAPI checks this size and refuses the structure without it.
        data.cbSize = sizeof data;
        // The first index past the end fails, which is the normal way out; another failure also
        // ends the walk and keeps the entries gathered so far.
        if (!::SetupDiEnumDeviceInfo(l.get(), i, &data)) break;
        Entry e;
        e.hardware_id = registry_property(l.get(), data, SPDRP_HARDWAREID);
        e.friendly_name = registry_property(l.get(), data, SPDRP_FRIENDLYNAME);
        e.device_desc = registry_property(l.get(), data, SPDRP_DEVICEDESC);
        std::vector<std::uint8_t> bus(bus_property_bytes);
        DEVPROPTYPE type = 0;
        DWORD size = 0;
        if (::SetupDiGetDevicePropertyW(l.get(), &data, &bus_reported_desc, &type, bus.data(), DWORD(bus.size()), &size, 0)) {
            bus.resize(std::min<std::size_t>(size, bus.size()));
            e.bus_desc = std::move(bus);
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace os::devices
