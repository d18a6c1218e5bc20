// The NVIDIA driver-settings (DRS) functions as the driver exports them through nvapi_QueryInterface:
// interface ids, status codes, the setting record and the function types. Declared here from the
// driver's published interface; both the module code and the simulated driver use them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nvdrs {

using Status = std::int32_t;
inline constexpr Status OK = 0;
inline constexpr Status FAIL = -1;  // NVAPI_ERROR
inline constexpr Status INVALID_ARGUMENT = -5;
inline constexpr Status INCOMPATIBLE_STRUCT_VERSION = -9;
inline constexpr Status SETTING_NOT_FOUND = -160;

// Interface ids.
inline constexpr std::uint32_t ID_INITIALIZE = 0x0150E828;
inline constexpr std::uint32_t ID_CREATE_SESSION = 0x0694D52E;
inline constexpr std::uint32_t ID_DESTROY_SESSION = 0xDAD9CFF8;
inline constexpr std::uint32_t ID_LOAD_SETTINGS = 0x375DBD6B;
inline constexpr std::uint32_t ID_SAVE_SETTINGS = 0xFCBC7E14;
inline constexpr std::uint32_t ID_GET_BASE_PROFILE = 0x617BFF9F;
inline constexpr std::uint32_t ID_GET_SETTING = 0x73BF8338;
inline constexpr std::uint32_t ID_SET_SETTING = 0x577DD202;
inline constexpr std::uint32_t ID_DELETE_PROFILE_SETTING = 0xE4A26362;

using Session = void*;
using Profile = void*;

inline constexpr std::uint32_t TYPE_DWORD = 0;
inline constexpr std::uint32_t LOCATION_CURRENT = 0;  // set in the profile itself (not inherited)

// NVDRS_SETTING, structure version 1.
struct Setting {
    std::uint32_t version;
    std::uint16_t name[2048];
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
        std::uint16_t text[2048];
    };
    Value predefined;
    Value current;
};
static_assert(sizeof(Setting) == 12320);
static_assert(offsetof(Setting, id) == 4100);
static_assert(offsetof(Setting, location) == 4108);
static_assert(offsetof(Setting, current) == 8220);
inline constexpr std::uint32_t SETTING_VER = std::uint32_t(sizeof(Setting)) | (1u << 16);  // 0x13020

using Initialize = Status (*)();
using CreateSession = Status (*)(Session*);
using DestroySession = Status (*)(Session);
using LoadSettings = Status (*)(Session);
using SaveSettings = Status (*)(Session);
using GetBaseProfile = Status (*)(Session, Profile*);
using GetSetting = Status (*)(Session, Profile, std::uint32_t id, Setting*);
using SetSetting = Status (*)(Session, Profile, Setting*);
using DeleteProfileSetting = Status (*)(Session, Profile, std::uint32_t id);

}  // namespace nvdrs
