/*
 * Resolves a function id by asking the settings, display and GPU families in turn, once the
 * machine's list of missing ids has been ruled out, and looks up the failure code injected for a
 * named call.
 */
#include "platform/sim/nvapi.h"

#include <algorithm>
#include <string>

#include "platform/sim/machine.h"

namespace sim {

void* nvapi_function(std::uint32_t id) {
    bool missing = read([&](const Machine& m) {
        return std::find(m.nvdrs.missing.begin(), m.nvdrs.missing.end(), id) != m.nvdrs.missing.end();
    });
    if (missing) return nullptr;
    if (auto* f = nvapi_drs_function(id)) return f;
    if (auto* f = nvapi_disp_function(id)) return f;
    return nvapi_gpu_function(id);
}

std::optional<std::int32_t> nvapi_failure(std::string_view fn, std::string_view arg) {
    return read([&](const Machine& m) -> std::optional<std::int32_t> {
        // The narrower key wins: with both "vrr" and "vrr@5" in the map, argument "5" gets the
        // second code and other arguments the first.
        if (!arg.empty())
            if (auto it = m.nvdrs.fail.find(std::string(fn) + "@" + std::string(arg)); it != m.nvdrs.fail.end())
                return it->second;
        auto it = m.nvdrs.fail.find(std::string(fn));
        if (it == m.nvdrs.fail.end()) return std::nullopt;
        return it->second;
    });
}

}  // namespace sim
