// Firmware tables, display modes, device lists, file version resources and the clocks of the
// simulated PC.
#include <chrono>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/os/devices.h"
#include "platform/os/display.h"
#include "platform/os/firmware.h"
#include "platform/os/text.h"
#include "platform/os/version.h"
#include "platform/sim/machine.h"

namespace os::firmware {

// Answers only for the one provider with id 0; another provider, another id, a machine set to fail
// and an empty table all give the same not-found error.
Result<std::vector<std::uint8_t>> table(std::uint32_t provider, std::uint32_t id, std::size_t max_size) {
    return sim::read([&](const sim::Machine& m) -> Result<std::vector<std::uint8_t>> {
        if (provider != rsmb || id != 0 || m.firmware.fails || m.firmware.smbios.empty())
            return std::unexpected(os::error(1168));  // ERROR_NOT_FOUND
        // A table of exactly max_size bytes still passes; a larger one fails whole and is never
        // cut short.
        if (m.firmware.smbios.size() > max_size) return std::unexpected(os::error(122));  // insufficient buffer
        return m.firmware.smbios;
    });
}

}  // namespace os::firmware

namespace os::display {

namespace {

// Returns a pointer into the machine's own device list, so callers use it inside their sim::read
// callback and copy the values out through of(). The first match wins, and null means no such
// device.
const sim::DisplayDevice* find(const sim::Machine& m, std::string_view device) {
    for (auto& d : m.display.devices)
        if (os::iequals_ascii(d.device, device)) return &d;
    return nullptr;
}

Mode of(const sim::DisplayMode& d) { return {d.w, d.h, d.hz, d.bits}; }

}  // namespace

std::optional<Mode> current(std::string_view device) {
    return sim::read([&](const sim::Machine& m) -> std::optional<Mode> {
        auto* d = find(m, device);
        if (!d || d->fails) return std::nullopt;
        return of(d->current);
    });
}

// Callers can walk the modes by raising index from 0 until nullopt, which marks the end of the
// list as well as an unknown device. Unlike current(), this does not look at the device's fails
// flag.
std::optional<Mode> mode(std::string_view device, std::uint32_t index) {
    return sim::read([&](const sim::Machine& m) -> std::optional<Mode> {
        auto* d = find(m, device);
        if (!d || index >= d->modes.size()) return std::nullopt;
        return of(d->modes[index]);
    });
}

}  // namespace os::display

namespace os::devices {

namespace {

// Properties as SetupAPI hands them over: UTF-16LE with the closing NUL (REG_SZ), or every string with
// its NUL and one more (REG_MULTI_SZ). A property larger than the buffer fails, as
// ERROR_INSUFFICIENT_BUFFER does.
std::vector<std::uint8_t> fit(const std::string& bytes, std::size_t buffer) {
    // An exact fit passes. Too large gives an empty vector, which callers cannot tell from a
    // property that is not there.
    if (bytes.size() > buffer) return {};
    return {bytes.begin(), bytes.end()};
}

// Each NUL is two zero bytes because the text is UTF-16. For example {"AB", "C"} takes 4+2 and 2+2
// bytes plus the final 2, 12 in all.
std::vector<std::uint8_t> multi_property(const std::vector<std::string>& items, std::size_t buffer) {
    // No strings means no property at all, not a lone terminator.
    if (items.empty()) return {};
    std::string bytes;
    for (auto& s : items) bytes += os::to_le_bytes(os::to_utf16(s)) + std::string(2, '\0');
    return fit(bytes + std::string(2, '\0'), buffer);
}

std::vector<std::uint8_t> text_property(const std::string& s, std::size_t buffer) {
    if (s.empty()) return {};
    return fit(os::to_le_bytes(os::to_utf16(s)) + std::string(2, '\0'), buffer);
}

}  // namespace

Result<std::vector<Entry>> list(std::optional<std::string_view> setup_class, std::size_t max) {
    return sim::read([&](const sim::Machine& m) -> Result<std::vector<Entry>> {
        if (m.devices.fails) return std::unexpected(os::error(13));  // ERROR_INVALID_DATA
        // A class GUID in text form is 36 characters plus two braces, hence 38. Without a
        // setup_class, devices of every class are listed.
        if (setup_class && (setup_class->size() != 38 || setup_class->front() != '{'))
            return std::unexpected(os::error(INVALID_PARAMETER));
        std::vector<Entry> out;
        for (auto& d : m.devices.list) {
            // Counts entries already accepted, so devices skipped by the filter below do not use
            // up max. Reaching max ends the list early without an error.
            if (out.size() >= max) break;
            if (!d.present || (setup_class && !os::iequals_ascii(d.setup_class, *setup_class))) continue;
            Entry e;
            // A property that does not fit leaves its field empty; the device is still listed.
            e.hardware_id = multi_property(d.hardware_ids, registry_property_bytes);
            e.friendly_name = text_property(d.friendly, registry_property_bytes);
            e.device_desc = text_property(d.desc, registry_property_bytes);
            e.bus_desc = text_property(d.bus_desc, bus_property_bytes);
            out.push_back(std::move(e));
        }
        return out;
    });
}

}  // namespace os::devices

namespace os {

Result<std::vector<std::uint8_t>> file_version_info(const std::filesystem::path& file, std::size_t max_size) {
    return sim::read([&](const sim::Machine& m) -> Result<std::vector<std::uint8_t>> {
        for (auto& f : m.versions.files)
            if (os::iequals_ascii(f.path, file.string())) {
                // The first entry with this path decides: if its block is empty or too large, the
                // search ends with the same error as an unknown file.
                auto block = sim::version_block(f);
                if (block.empty() || block.size() > max_size) return std::unexpected(os::error(1813));
                return block;
            }
        return std::unexpected(os::error(1813));  // ERROR_RESOURCE_TYPE_NOT_FOUND
    });
}

std::uint64_t uptime_ms() {
    return sim::read([](const sim::Machine& m) { return m.clock.uptime_ms; });
}

LocalDate local_date() {
    auto fixed = sim::read([](const sim::Machine& m) { return m.clock.today; });
    // today and now are separate settings: fixing one leaves the other function on the host's
    // clock.
    if (fixed) return {fixed->year, fixed->month, fixed->day};
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalTime local_time() {
    // the machine's fixed system time when it has one (a FILETIME: 100 ns since 1601), else the host's
    auto fixed = sim::read([](const sim::Machine& m) { return m.clock.now; });
    // Dividing by 10000000 turns 100 ns ticks into whole seconds, and 11644473600 is the seconds
    // from 1601 to 1970. For example 116444736010000000 gives 11644473601, then Unix time 1. The
    // result is UTC, which localtime_r shifts to the host's time zone.
    std::time_t t = fixed ? std::time_t(*fixed / 10000000 - 11644473600ull) : std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {std::uint32_t(tm.tm_hour), std::uint32_t(tm.tm_min), std::uint32_t(tm.tm_sec)};
}

}  // namespace os
