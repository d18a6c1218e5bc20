// The driver function ids and records against the driver's published interface, written out here a
// second time on their own: a wrong id asks the driver for another function (the base profile's
// id was once the current global profile's), and a wrong record size makes the driver refuse the call.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/os/nvapi.h"
#include "platform/os/nvapi_drs.h"

namespace {

// From the driver's public interface: every function the program may ask for, by name.
const std::map<std::string, std::uint32_t> published = {
    {"NvAPI_Initialize", 0x0150E828},
    {"NvAPI_EnumPhysicalGPUs", 0xE5AC921F},
    {"NvAPI_GPU_GetFullName", 0xCEEE8E9F},
    {"NvAPI_GPU_GetThermalSettings", 0xE3640A56},
    {"NvAPI_GPU_GetAllClockFrequencies", 0xDCB616C3},
    {"NvAPI_GPU_GetPerfDecreaseInfo", 0x7F7F4600},
    {"NvAPI_GPU_GetDynamicPstatesInfoEx", 0x60DED2ED},
    {"NvAPI_DISP_GetDisplayIdByDisplayName", 0xAE457190},
    {"NvAPI_Disp_GetVRRInfo", 0xDF8FDA57},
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

TEST(DriverIds, EveryIdIsThePublishedOneAndNoneIsShared) {
    std::set<std::string> names;
    std::set<std::uint32_t> ids;
    for (auto& f : os::nvapi::functions) {
        auto it = published.find(std::string(f.name));
        ASSERT_NE(it, published.end()) << f.name << " is not a published driver function";
        EXPECT_EQ(f.id, it->second) << f.name;
        EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name << " twice";
        EXPECT_TRUE(ids.insert(f.id).second) << f.name << " shares its id";
    }
    EXPECT_EQ(names.size(), published.size());
}

TEST(DriverIds, TheSettingsModuleAsksForTheBaseProfileNotTheGlobalOne) {
    EXPECT_EQ(nvdrs::ID_GET_BASE_PROFILE, published.at("NvAPI_DRS_GetBaseProfile"));
    EXPECT_EQ(nvdrs::ID_GET_CURRENT_GLOBAL_PROFILE, published.at("NvAPI_DRS_GetCurrentGlobalProfile"));
}

TEST(DriverIds, RecordVersionWords) {
    // size in the low 16 bits, version in the high 16: NVDRS_SETTING v1, NVDRS_PROFILE v1, NVDRS_APPLICATION v4
    EXPECT_EQ(nvdrs::SETTING_VER, 0x00013020u);
    EXPECT_EQ(nvdrs::PROFILE_VER, 0x00011014u);
    EXPECT_EQ(nvdrs::APPLICATION_VER, 0x0004500Cu);
}

}  // namespace
