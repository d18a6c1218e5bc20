// The simulated configuration manager: a device node's memory windows as descriptor data laid out as
// Windows fills it (a MEM_DES header: count, type, allocation start at byte 8 and end at byte 16, flags).
#include "platform/os/device_resources.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace os::devices {

namespace {

void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 8 && at + i < b.size(); ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

std::vector<std::uint8_t> descriptor(const sim::SimMemWindow& w) {
    std::vector<std::uint8_t> b(w.bytes, 0);
    if (b.size() >= 8) b[4] = 0x28;  // MD_Type: the size of one range record that follows
    put64(b, 8, w.start);
    put64(b, 16, w.end);
    return b;
}

}  // namespace

Result<std::vector<std::vector<std::uint8_t>>> memory_resources(std::string_view instance_id) {
    return sim::read([&](const sim::Machine& m) -> Result<std::vector<std::vector<std::uint8_t>>> {
        for (auto& r : m.devices.resources) {
            if (!os::iequals_ascii(r.instance, instance_id)) continue;
            if (r.no_conf) return std::unexpected(os::error(1168));  // ERROR_NOT_FOUND
            std::vector<std::vector<std::uint8_t>> out;
            for (bool large : {false, true}) {
                std::size_t n = 0;
                for (auto& w : r.windows) {
                    if (w.large != large) continue;
                    if (n++ == max_descriptors) break;
                    if (w.bytes >= min_descriptor_bytes && w.bytes <= max_descriptor_bytes) out.push_back(descriptor(w));
                }
            }
            return out;
        }
        return std::unexpected(os::error(1168));
    });
}

}  // namespace os::devices
