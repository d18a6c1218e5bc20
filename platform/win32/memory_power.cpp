// Memory status and power schemes over the Windows API.
#include <windows.h>
#include <powrprof.h>

#include <cstring>

#include "platform/os/memory.h"
#include "platform/os/power.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

std::optional<MemoryStatus> memory_status() {
    MEMORYSTATUSEX m{};
    // Windows checks this size and fails the call if it is not set.
    m.dwLength = sizeof m;
    if (!::GlobalMemoryStatusEx(&m)) return std::nullopt;
    return MemoryStatus{m.dwMemoryLoad, m.ullTotalPhys, m.ullAvailPhys, m.ullTotalPageFile, m.ullAvailPageFile};
}

}  // namespace os

namespace os::power {

namespace {

// The 16 bytes are copied as they lie in memory, so a Guid holds Windows' layout and not the order
// of the printed text: a GUID printed as 12345678-... starts with the bytes 78 56 34 12.
GUID to_guid(const Guid& g) {
    GUID out;
    std::memcpy(&out, g.data(), 16);
    return out;
}

Guid from_guid(const GUID& g) {
    Guid out;
    std::memcpy(out.data(), &g, 16);
    return out;
}

}  // namespace

// Callers count up from 0 until nullopt; the end of the list and any other failure look the same.
std::optional<Guid> enumerate_scheme(std::uint32_t index) {
    GUID g{};
    DWORD size = sizeof g;
    if (::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&g), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return from_guid(g);
}

std::optional<Guid> active_scheme() {
    // Windows allocates this GUID and leaves it to the caller to release, so it goes into an
    // owning wrapper and is copied out.
    win32::LocalMemory<GUID> g;
    if (::PowerGetActiveScheme(nullptr, g.put()) != ERROR_SUCCESS || !g) return std::nullopt;
    return from_guid(*g.get());
}

std::optional<std::string> scheme_name(const Guid& g) {
    GUID id = to_guid(g);
    DWORD size = 0;
    // The first call passes no buffer and only learns the size, which is in bytes.
    if (::PowerReadFriendlyName(nullptr, &id, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return std::nullopt;
    // Bytes become characters, plus one spare zero: 18 bytes give 9 + 1 = 10. The spare keeps the
    // text terminated, and the resize below cuts it at the first zero.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    if (::PowerReadFriendlyName(nullptr, &id, nullptr, nullptr, reinterpret_cast<UCHAR*>(buf.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    buf.resize(wcsnlen(buf.c_str(), buf.size()));
    return win32::narrow(buf);
}

// Gives back the Windows code unchanged, with 0 for success, as do the two functions below.
std::uint32_t set_active_scheme(const Guid& g) {
    GUID id = to_guid(g);
    return ::PowerSetActiveScheme(nullptr, &id);
}

std::uint32_t duplicate_scheme(const Guid& source, const Guid& copy) {
    GUID id = to_guid(source);
    GUID dest = to_guid(copy);
    // a pointer to a GUID (not to null) makes Windows give the copy that GUID and allocate nothing
    GUID* out = &dest;
    return ::PowerDuplicateScheme(nullptr, &id, &out);
}

std::uint32_t delete_scheme(const Guid& g) {
    GUID id = to_guid(g);
    return ::PowerDeleteScheme(nullptr, &id);
}

}  // namespace os::power
