// The simulated NVIDIA driver: the functions behind nvapi_QueryInterface ids, with the driver's
// signatures, working on the Machine's nvidia state. Each family of functions lives in its own file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

// The function for an id, or nullptr (the driver does not have it).
void* nvapi_function(std::uint32_t id);

// Families: the driver-settings (profile) functions, the GPU / sensor functions and the display ones.
void* nvapi_drs_function(std::uint32_t id);
void* nvapi_gpu_function(std::uint32_t id);
void* nvapi_disp_function(std::uint32_t id);

// The failure the machine injects for a call (NvDrs::fail): by function and argument, else by function.
std::optional<std::int32_t> nvapi_failure(std::string_view fn, std::string_view arg = {});

// Driver-settings sessions this process has created and not destroyed yet.
std::size_t nvdrs_open_sessions();

}  // namespace sim
