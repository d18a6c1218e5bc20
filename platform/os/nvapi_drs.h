// The NVIDIA driver-settings (DRS) functions as the driver exports them through nvapi_QueryInterface:
// their ids (from the one table in nvapi.h), the status codes, the records and the function types.
// Declared here from the driver's published interface; both the module code and the simulated driver
// use them. A record's version word is its size in the low 16 bits and its version in the high 16.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/nvapi.h"

namespace nvdrs {

using Status = std::int32_t;
inline constexpr Status OK = 0;
inline constexpr Status FAIL = -1;  // NVAPI_ERROR
inline constexpr Status LIBRARY_NOT_FOUND = -2;
inline constexpr Status NO_IMPLEMENTATION = -3;  // also the program's own "no driver, or no such function"
inline constexpr Status API_NOT_INITIALIZED = -4;
inline constexpr Status INVALID_ARGUMENT = -5;
inline constexpr Status NVIDIA_DEVICE_NOT_FOUND = -6;
inline constexpr Status END_ENUMERATION = -7;
inline constexpr Status INVALID_HANDLE = -8;
inline constexpr Status INCOMPATIBLE_STRUCT_VERSION = -9;
inline constexpr Status SETTING_NOT_FOUND = -160;
inline constexpr Status PROFILE_NOT_FOUND = -163;
inline constexpr Status PROFILE_NAME_IN_USE = -164;
inline constexpr Status PROFILE_NAME_EMPTY = -165;
inline constexpr Status EXECUTABLE_NOT_FOUND = -166;
inline constexpr Status EXECUTABLE_ALREADY_IN_USE = -167;
inline constexpr Status DATATYPE_MISMATCH = -168;
inline constexpr Status EXECUTABLE_PATH_IS_AMBIGUOUS = -182;

// Interface ids.
inline constexpr std::uint32_t ID_INITIALIZE = os::nvapi::id("NvAPI_Initialize");
inline constexpr std::uint32_t ID_CREATE_SESSION = os::nvapi::id("NvAPI_DRS_CreateSession");
inline constexpr std::uint32_t ID_DESTROY_SESSION = os::nvapi::id("NvAPI_DRS_DestroySession");
inline constexpr std::uint32_t ID_LOAD_SETTINGS = os::nvapi::id("NvAPI_DRS_LoadSettings");
inline constexpr std::uint32_t ID_SAVE_SETTINGS = os::nvapi::id("NvAPI_DRS_SaveSettings");
inline constexpr std::uint32_t ID_GET_BASE_PROFILE = os::nvapi::id("NvAPI_DRS_GetBaseProfile");
inline constexpr std::uint32_t ID_GET_CURRENT_GLOBAL_PROFILE = os::nvapi::id("NvAPI_DRS_GetCurrentGlobalProfile");
inline constexpr std::uint32_t ID_FIND_PROFILE_BY_NAME = os::nvapi::id("NvAPI_DRS_FindProfileByName");
inline constexpr std::uint32_t ID_GET_PROFILE_INFO = os::nvapi::id("NvAPI_DRS_GetProfileInfo");
inline constexpr std::uint32_t ID_CREATE_PROFILE = os::nvapi::id("NvAPI_DRS_CreateProfile");
inline constexpr std::uint32_t ID_DELETE_PROFILE = os::nvapi::id("NvAPI_DRS_DeleteProfile");
inline constexpr std::uint32_t ID_FIND_APPLICATION_BY_NAME = os::nvapi::id("NvAPI_DRS_FindApplicationByName");
inline constexpr std::uint32_t ID_CREATE_APPLICATION = os::nvapi::id("NvAPI_DRS_CreateApplication");
inline constexpr std::uint32_t ID_GET_SETTING = os::nvapi::id("NvAPI_DRS_GetSetting");
inline constexpr std::uint32_t ID_SET_SETTING = os::nvapi::id("NvAPI_DRS_SetSetting");
inline constexpr std::uint32_t ID_DELETE_PROFILE_SETTING = os::nvapi::id("NvAPI_DRS_DeleteProfileSetting");
inline constexpr std::uint32_t ID_RESTORE_PROFILE_DEFAULT_SETTING =
    os::nvapi::id("NvAPI_DRS_RestoreProfileDefaultSetting");

using Session = void*;
using Profile = void*;

// A name as the driver takes and gives it: UTF-16 units, NUL-terminated within 2048.
inline constexpr std::size_t NAME_UNITS = 2048;
using Name = std::uint16_t[NAME_UNITS];

inline constexpr std::uint32_t TYPE_DWORD = 0;
inline constexpr std::uint32_t TYPE_WSTRING = 3;
// Where a setting's value comes from.
inline constexpr std::uint32_t LOCATION_CURRENT = 0;  // set in the profile itself (not inherited)
inline constexpr std::uint32_t LOCATION_GLOBAL = 1;
inline constexpr std::uint32_t LOCATION_BASE = 2;
inline constexpr std::uint32_t LOCATION_DEFAULT = 3;

// NVDRS_SETTING, version 1: 12320 bytes (0x3020).
struct Setting {
    std::uint32_t version;
    Name name;
    std::uint32_t id;
    std::uint32_t type;
    std::uint32_t location;
    std::uint32_t is_current_predefined;
    std::uint32_t is_predefined_valid;
    union Value {
        std::uint32_t dword;
        struct {
            std::uint32_t length;
            std::uint8_t data[4096];
        } binary;
        std::uint16_t text[NAME_UNITS];
    };
    Value predefined;
    Value current;
};
static_assert(sizeof(Setting) == 0x3020);
static_assert(offsetof(Setting, id) == 4100);
static_assert(offsetof(Setting, location) == 4108);
static_assert(offsetof(Setting, current) == 8220);
inline constexpr std::uint32_t SETTING_VER = std::uint32_t(sizeof(Setting)) | (1u << 16);  // 0x00013020

// NVDRS_PROFILE, version 1: 4116 bytes (0x1014).
struct ProfileInfo {
    std::uint32_t version;
    Name name;
    std::uint32_t gpu_support;  // bit 0 GeForce, bit 1 Quadro, bit 2 NVS
    std::uint32_t is_predefined;
    std::uint32_t apps;
    std::uint32_t settings;
};
static_assert(sizeof(ProfileInfo) == 0x1014);
static_assert(offsetof(ProfileInfo, is_predefined) == 4104);
inline constexpr std::uint32_t PROFILE_VER = std::uint32_t(sizeof(ProfileInfo)) | (1u << 16);  // 0x00011014

// NVDRS_APPLICATION, version 4: 20492 bytes (0x500C).
struct Application {
    std::uint32_t version;
    std::uint32_t is_predefined;
    Name name;            // the executable's file name (or a path)
    Name friendly_name;
    Name launcher;
    Name file_in_folder;
    std::uint32_t flags;  // bit 0: a Metro app, bit 1: the command line is part of the match
    Name command_line;
};
static_assert(sizeof(Application) == 0x500C);
static_assert(offsetof(Application, flags) == 16392);
inline constexpr std::uint32_t APPLICATION_VER = std::uint32_t(sizeof(Application)) | (4u << 16);  // 0x0004500C

using Initialize = Status (*)();
using CreateSession = Status (*)(Session*);
using DestroySession = Status (*)(Session);
using LoadSettings = Status (*)(Session);
using SaveSettings = Status (*)(Session);
using GetBaseProfile = Status (*)(Session, Profile*);
using GetCurrentGlobalProfile = Status (*)(Session, Profile*);
using FindProfileByName = Status (*)(Session, const std::uint16_t* name, Profile*);
using GetProfileInfo = Status (*)(Session, Profile, ProfileInfo*);
using CreateProfile = Status (*)(Session, ProfileInfo*, Profile*);
using DeleteProfile = Status (*)(Session, Profile);
using FindApplicationByName = Status (*)(Session, const std::uint16_t* name, Profile*, Application*);
using CreateApplication = Status (*)(Session, Profile, Application*);
using GetSetting = Status (*)(Session, Profile, std::uint32_t id, Setting*);
using SetSetting = Status (*)(Session, Profile, Setting*);
using DeleteProfileSetting = Status (*)(Session, Profile, std::uint32_t id);
using RestoreProfileDefaultSetting = Status (*)(Session, Profile, std::uint32_t id);

}  // namespace nvdrs
