// The NVIDIA driver's display functions the program asks for (whether a screen runs with G-SYNC), as the
// driver exports them through nvapi_QueryInterface: their ids (from the one table in nvapi.h), the
// record and the function types. Declared here from the driver's published interface; the module code
// and the simulated driver use them.
#pragma once
#include <cstdint>

#include "platform/os/nvapi.h"

namespace nvdisp {

using Status = std::int32_t;

inline constexpr std::uint32_t ID_GET_DISPLAY_ID_BY_DISPLAY_NAME = os::nvapi::id("NvAPI_DISP_GetDisplayIdByDisplayName");
inline constexpr std::uint32_t ID_GET_VRR_INFO = os::nvapi::id("NvAPI_Disp_GetVRRInfo");

// NV_GET_VRR_INFO, version 1: 24 bytes.
struct VrrInfo {
    std::uint32_t version;
    std::uint32_t flags;  // the bits below
    std::uint32_t reserved[4];
};
static_assert(sizeof(VrrInfo) == 24);
inline constexpr std::uint32_t VRR_INFO_VER = std::uint32_t(sizeof(VrrInfo)) | (1u << 16);  // 0x00010018

inline constexpr std::uint32_t VRR_ENABLED = 1u << 0;
inline constexpr std::uint32_t VRR_POSSIBLE = 1u << 1;
inline constexpr std::uint32_t VRR_REQUESTED = 1u << 2;

// The display's name as the system gives it ("\\.\DISPLAY1"), in the system's code page, NUL-terminated.
using GetDisplayIdByDisplayName = Status (*)(const char* name, std::uint32_t* display_id);
using GetVrrInfo = Status (*)(std::uint32_t display_id, VrrInfo* info);

}  // namespace nvdisp
