// The simulated driver-settings (profile) functions.
#include "nvapi.h"

namespace sim {

void* nvapi_drs_function(std::uint32_t) { return nullptr; }

}  // namespace sim
