#include "platform/sim/nvapi.h"

namespace sim {

void* nvapi_function(std::uint32_t id) {
    if (auto* f = nvapi_drs_function(id)) return f;
    return nvapi_gpu_function(id);
}

}  // namespace sim
