// The simulated display functions of NVIDIA's driver: a display's id by its name and whether it runs
// with variable refresh (G-SYNC), over the Machine's displays.
#include <cstring>
#include <string>

#include "platform/os/nvapi_disp.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"
#include "platform/sim/nvapi.h"

namespace sim {

namespace {

using nvdisp::Status;

constexpr Status ok = 0, invalid_argument = -5, no_device = -6, bad_version = -9;
constexpr std::uint32_t first_id = 0x80061080;  // display ids as the driver hands them out

Status display_id_by_name(const char* name, std::uint32_t* id) {
    if (!name || !id) return invalid_argument;
    std::string text(name, ::strnlen(name, 256));
    if (auto f = nvapi_failure("display_id", text)) return *f;
    return read([&](const Machine& m) {
        for (std::size_t i = 0; i < m.display.devices.size(); ++i)
            if (m.display.devices[i].nvidia && os::iequals_ascii(m.display.devices[i].device, text)) {
                *id = first_id + std::uint32_t(i);
                return ok;
            }
        return no_device;
    });
}

Status vrr_info(std::uint32_t id, nvdisp::VrrInfo* info) {
    if (!info) return invalid_argument;
    if (info->version != nvdisp::VRR_INFO_VER) return bad_version;
    if (auto f = nvapi_failure("vrr", std::to_string(id))) return *f;
    return read([&](const Machine& m) {
        if (id < first_id || id - first_id >= m.display.devices.size()) return invalid_argument;
        auto& d = m.display.devices[id - first_id];
        if (!d.nvidia) return invalid_argument;
        info->flags = d.vrr;
        return ok;
    });
}

}  // namespace

void* nvapi_disp_function(std::uint32_t which) {
    switch (which) {
        case nvdisp::ID_GET_DISPLAY_ID_BY_DISPLAY_NAME: return reinterpret_cast<void*>(&display_id_by_name);
        case nvdisp::ID_GET_VRR_INFO: return reinterpret_cast<void*>(&vrr_info);
        default: return nullptr;
    }
}

}  // namespace sim
