// The NVIDIA driver's one exported entry point, nvapi_QueryInterface, from nvapi64.dll in the system
// folder (never by plain name). The modules declare the functions they ask for themselves; on the
// simulated platform the same ids lead to functions of the simulated driver with the same signatures.
#pragma once
#include <cstdint>

namespace os::nvapi {

// The function behind an interface id; nullptr when the driver is absent or lacks the function.
// Loaded once per process; the library stays loaded for the life of the process.
[[nodiscard]] void* query(std::uint32_t id);

// True when the driver library is present and exports nvapi_QueryInterface.
[[nodiscard]] bool present();

}  // namespace os::nvapi
