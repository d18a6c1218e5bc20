// The NVIDIA driver's sensor functions as the live monitor asks nvapi_QueryInterface for them: their
// interface ids (from the one table in platform/os/nvapi.h), signatures and records (the version word
// of a record is its size | version << 16).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/nvapi.h"

namespace mon::nv {

using Status = std::int32_t;  // 0: success
using Gpu = void*;            // a physical card's handle

inline constexpr std::uint32_t id_initialize = os::nvapi::id("NvAPI_Initialize");
inline constexpr std::uint32_t id_enum_physical_gpus = os::nvapi::id("NvAPI_EnumPhysicalGPUs");
inline constexpr std::uint32_t id_full_name = os::nvapi::id("NvAPI_GPU_GetFullName");
inline constexpr std::uint32_t id_thermal_settings = os::nvapi::id("NvAPI_GPU_GetThermalSettings");
inline constexpr std::uint32_t id_all_clock_frequencies = os::nvapi::id("NvAPI_GPU_GetAllClockFrequencies");
inline constexpr std::uint32_t id_perf_decrease_info = os::nvapi::id("NvAPI_GPU_GetPerfDecreaseInfo");
inline constexpr std::uint32_t id_dynamic_pstates_info_ex = os::nvapi::id("NvAPI_GPU_GetDynamicPstatesInfoEx");

inline constexpr std::size_t max_gpus = 64;
inline constexpr std::uint32_t all_sensors = 15;
inline constexpr std::int32_t target_gpu = 1;
inline constexpr std::uint32_t clock_current = 0, clock_base = 1, clock_boost = 2;

struct ThermalSensor {
    std::int32_t controller;
    std::int32_t default_min_c;
    std::int32_t default_max_c;
    std::int32_t current_c;
    std::int32_t target;
};
struct ThermalSettings {  // version 2
    std::uint32_t version;
    std::uint32_t count;
    ThermalSensor sensor[3];
};

struct ClockDomain {
    std::uint32_t flags;  // bit 0: present
    std::uint32_t khz;
};
struct ClockFrequencies {  // version 3
    std::uint32_t version;
    std::uint32_t type;  // bits 0-3: the clock type asked for
    ClockDomain domain[32];  // 0: graphics
};

struct Utilization {
    std::uint32_t flags;  // bit 0: present
    std::uint32_t percent;
};
struct PstatesInfo {  // version 1
    std::uint32_t version;
    std::uint32_t flags;  // bit 0: dynamic performance states enabled
    Utilization domain[8];  // 0: graphics engine
};

static_assert(sizeof(ThermalSettings) == 68);
static_assert(sizeof(ClockFrequencies) == 264);
static_assert(sizeof(PstatesInfo) == 72);

template <class T>
constexpr std::uint32_t version_of(std::uint32_t v) {
    return std::uint32_t(sizeof(T)) | (v << 16);
}

using InitializeFn = Status (*)();
using EnumPhysicalGpusFn = Status (*)(Gpu* handles, std::uint32_t* count);
using FullNameFn = Status (*)(Gpu, char* name64);
using ThermalSettingsFn = Status (*)(Gpu, std::uint32_t sensor_index, ThermalSettings*);
using AllClockFrequenciesFn = Status (*)(Gpu, ClockFrequencies*);
using PerfDecreaseInfoFn = Status (*)(Gpu, std::uint32_t* bits);
using DynamicPstatesInfoExFn = Status (*)(Gpu, PstatesInfo*);

}  // namespace mon::nv
