// Power status, drives and the NVIDIA driver's entry point on the simulated PC.
#include "platform/os/drives.h"
#include "platform/os/nvapi.h"
#include "platform/os/power.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"

namespace os::power {

std::optional<Status> status() {
    return sim::read([](const sim::Machine& m) -> std::optional<Status> {
        // A failed query gives no value at all, so it cannot be mistaken for a reading.
        if (m.power.status_fails) return std::nullopt;
        return Status{m.power.ac_line, m.power.battery_flag, m.power.battery_percent};
    });
}

}  // namespace os::power

namespace os::drives {

std::vector<Drive> list() {
    return sim::read([](const sim::Machine& m) {
        std::vector<Drive> out;
        // A drive whose space query fails is still listed. Its sizes are 0 and the last field is
        // false, which tells it from a drive that is really full.
        for (auto& d : m.drives.list) out.push_back({d.root, Type(d.type), d.label, d.space_fails ? 0 : d.total, d.space_fails ? 0 : d.free, !d.space_fails});
        return out;
    });
}

std::optional<bool> seek_penalty(const std::string& volume) {
    // The volume comes without a backslash: "C:" matches root "C:\". A stored 0 gives false and 1
    // gives true; 2 or more gives no answer, like an unknown drive.
    return sim::read([&](const sim::Machine& m) -> std::optional<bool> {
        for (auto& d : m.drives.list)
            if (os::iequals_ascii(d.root, volume + "\\") && d.seek_penalty < 2) return d.seek_penalty == 1;
        return std::nullopt;
    });
}

}  // namespace os::drives

namespace os::nvapi {

bool present() {
    return sim::read([](const sim::Machine& m) { return m.nvidia.installed; });
}

void* query(std::uint32_t id) {
    // Without an installed driver no id resolves, whatever the machine's nvidia state holds.
    if (!present()) return nullptr;
    return sim::nvapi_function(id);
}

}  // namespace os::nvapi
