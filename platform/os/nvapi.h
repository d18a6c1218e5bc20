// The NVIDIA driver's one exported entry point, nvapi_QueryInterface, from nvapi64.dll in the system
// folder (never by plain name), and the one table of the interface ids the program asks it for. The
// modules declare the records and signatures they use themselves (nvapi_drs.h for the driver
// settings); on the simulated platform the same ids lead to functions of the simulated driver with the
// same signatures.
#pragma once
#include <cstdint>
#include <string_view>

namespace os::nvapi {

// The function behind an interface id; nullptr when the driver is absent or lacks the function.
// Loaded once per process; the library stays loaded for the life of the process.
[[nodiscard]] void* query(std::uint32_t id);

// True when the driver library is present and exports nvapi_QueryInterface.
[[nodiscard]] bool present();

struct Function {
    std::string_view name;  // the driver's own name of the function
    std::uint32_t id;       // its published interface id
};

// Every driver function the program asks for, and only here: the modules take their ids by name.
inline constexpr Function functions[] = {
    {"NvAPI_Initialize", 0x0150E828},
    // cards and sensors (the live monitor)
    {"NvAPI_EnumPhysicalGPUs", 0xE5AC921F},
    {"NvAPI_GPU_GetFullName", 0xCEEE8E9F},
    {"NvAPI_GPU_GetThermalSettings", 0xE3640A56},
    {"NvAPI_GPU_GetAllClockFrequencies", 0xDCB616C3},
    {"NvAPI_GPU_GetPerfDecreaseInfo", 0x7F7F4600},
    {"NvAPI_GPU_GetDynamicPstatesInfoEx", 0x60DED2ED},
    // displays (G-SYNC)
    {"NvAPI_DISP_GetDisplayIdByDisplayName", 0xAE457190},
    {"NvAPI_Disp_GetVRRInfo", 0xDF8FDA57},
    // driver settings: sessions, profiles, applications, settings
    {"NvAPI_DRS_CreateSession", 0x0694D52E},
    {"NvAPI_DRS_DestroySession", 0xDAD9CFF8},
    {"NvAPI_DRS_LoadSettings", 0x375DBD6B},
    {"NvAPI_DRS_SaveSettings", 0xFCBC7E14},
    {"NvAPI_DRS_GetBaseProfile", 0xDA8466A0},
    {"NvAPI_DRS_GetCurrentGlobalProfile", 0x617BFF9F},
    {"NvAPI_DRS_FindProfileByName", 0x7E4A9A0B},
    {"NvAPI_DRS_GetProfileInfo", 0x61CD6FD6},
    {"NvAPI_DRS_CreateProfile", 0xCC176068},
    {"NvAPI_DRS_DeleteProfile", 0x17093206},
    {"NvAPI_DRS_FindApplicationByName", 0xEEE566B2},
    {"NvAPI_DRS_CreateApplication", 0x4347A9DE},
    {"NvAPI_DRS_GetSetting", 0x73BF8338},
    {"NvAPI_DRS_SetSetting", 0x577DD202},
    {"NvAPI_DRS_DeleteProfileSetting", 0xE4A26362},
    {"NvAPI_DRS_RestoreProfileDefaultSetting", 0x53F0381E},
};

// The id of a function of the table by its name; a name that is not in the table does not compile.
consteval std::uint32_t id(std::string_view name) {
    for (auto& f : functions)
        if (f.name == name) return f.id;
    throw "not a driver function of the table";
}

}  // namespace os::nvapi
