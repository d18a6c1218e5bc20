// Firmware tables, display modes, file version resources and the clocks over the Windows API.
#include <windows.h>

#include "platform/os/clock.h"
#include "platform/os/display.h"
#include "platform/os/firmware.h"
#include "platform/os/version.h"
#include "platform/win32/wide.h"

namespace os::firmware {

// Turns single Windows queries into plain values for portable callers, with no state kept between
// calls. The two that return byte blocks ask Windows for the size first, refuse one above the
// caller's max_size before allocating, then fetch into a vector of that size and pass failures on
// as a Windows error. The display queries share one helper and answer nullopt on failure.
Result<std::vector<std::uint8_t>> table(std::uint32_t provider, std::uint32_t id, std::size_t max_size) {
    UINT size = ::GetSystemFirmwareTable(provider, id, nullptr, 0);
    if (size == 0) {
        DWORD e = ::GetLastError();
        return std::unexpected(win32::error(e ? e : ERROR_NOT_FOUND));
    }
    if (size > max_size) return std::unexpected(win32::error(ERROR_INSUFFICIENT_BUFFER));
    std::vector<std::uint8_t> buf(size);
    UINT got = ::GetSystemFirmwareTable(provider, id, buf.data(), size);
    if (got == 0) return std::unexpected(win32::last_error());
    // The table may have grown since the size was asked for: the call then returns the size it
    // needs and leaves the buffer unfilled. With size 100, a got of 120 fails here, while 90
    // shrinks the vector to 90.
    if (got > size) return std::unexpected(win32::error(ERROR_INSUFFICIENT_BUFFER));
    buf.resize(got);
    return buf;
}

}  // namespace os::firmware

namespace os::display {

static_assert(sizeof(DEVMODEW) == 220);

namespace {

std::optional<Mode> settings(std::string_view device, DWORD index) {
    auto name = win32::wide(device);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    if (!::EnumDisplaySettingsW(name.c_str(), index, &dm)) return std::nullopt;
    return Mode{dm.dmPelsWidth, dm.dmPelsHeight, dm.dmDisplayFrequency, dm.dmBitsPerPel};
}

}  // namespace

std::optional<Mode> current(std::string_view device) { return settings(device, ENUM_CURRENT_SETTINGS); }

// Indexes count up from 0 until nullopt. 0xFFFFFFFF equals ENUM_CURRENT_SETTINGS, so it gives the
// current mode instead.
std::optional<Mode> mode(std::string_view device, std::uint32_t index) { return settings(device, index); }

}  // namespace os::display

namespace os {

Result<std::vector<std::uint8_t>> file_version_info(const std::filesystem::path& file, std::size_t max_size) {
    auto path = file.wstring();
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::unexpected(win32::last_error());
    if (size > max_size) return std::unexpected(win32::error(ERROR_INSUFFICIENT_BUFFER));
    std::vector<std::uint8_t> buf(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, buf.data())) return std::unexpected(win32::last_error());
    return buf;
}

// The 64-bit counter does not wrap after 49.7 days as the 32-bit GetTickCount does.
std::uint64_t uptime_ms() { return ::GetTickCount64(); }

LocalDate local_date() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay};
}

LocalTime local_time() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond};
}

}  // namespace os
