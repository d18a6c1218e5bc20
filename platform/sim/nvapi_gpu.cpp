// The simulated GPU and sensor functions.
#include "nvapi.h"

namespace sim {

void* nvapi_gpu_function(std::uint32_t) { return nullptr; }

}  // namespace sim
