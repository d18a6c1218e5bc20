// The memory windows Windows allocated to a device, as the configuration manager lists them
// (CM_Locate_DevNodeW, CM_Get_First_Log_Conf ALLOC_LOG_CONF, CM_Get_Next_Res_Des, CM_Get_Res_Des_Data):
// the raw data of each memory descriptor, which the module decodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os::devices {

inline constexpr std::size_t max_descriptors = 64;  // per resource type
inline constexpr std::size_t min_descriptor_bytes = 24, max_descriptor_bytes = 4096;

// The data of the device's memory descriptors (ResType_Mem, then ResType_MemLarge, at most 64 of each),
// read only for descriptors of 24 to 4096 bytes; every handle is freed before it returns. An error
// when the device node ("PCI\VEN_10DE&DEV_2783&...\4&...") or its allocated configuration cannot be had.
[[nodiscard]] Result<std::vector<std::vector<std::uint8_t>>> memory_resources(std::string_view instance_id);

}  // namespace os::devices
