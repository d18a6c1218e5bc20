// The simulated NVIDIA driver: the functions behind nvapi_QueryInterface ids, with the driver's
// signatures, working on the Machine's nvidia state. Each family of functions lives in its own file.
#pragma once
#include <cstdint>

namespace sim {

// The function for an id, or nullptr (the driver does not have it).
void* nvapi_function(std::uint32_t id);

// Families: the driver-settings (profile) functions and the GPU / sensor functions.
void* nvapi_drs_function(std::uint32_t id);
void* nvapi_gpu_function(std::uint32_t id);

}  // namespace sim
