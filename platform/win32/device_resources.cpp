// A device's allocated memory windows through the configuration manager.
#include <windows.h>
#include <cfgmgr32.h>

#include "platform/os/device_resources.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::devices {

namespace {

// One type's descriptors, each handle freed as the walk moves on.
void walk(LOG_CONF conf, RESOURCEID type, std::vector<std::vector<std::uint8_t>>& out) {
    win32::ResDes cur;  // none yet: the walk starts from the configuration itself, which it does not own
    for (std::size_t n = 0; n < max_descriptors; ++n) {
        RES_DES next = 0;
        if (::CM_Get_Next_Res_Des(&next, cur ? cur.get() : RES_DES(conf), type, nullptr, 0) != CR_SUCCESS) break;
        cur.reset(next);
        ULONG size = 0;
        if (::CM_Get_Res_Des_Data_Size(&size, cur.get(), 0) != CR_SUCCESS) continue;
        if (size < min_descriptor_bytes || size > max_descriptor_bytes) continue;
        std::vector<std::uint8_t> data(size);
        if (::CM_Get_Res_Des_Data(cur.get(), data.data(), size, 0) == CR_SUCCESS) out.push_back(std::move(data));
    }
}

}  // namespace

Result<std::vector<std::vector<std::uint8_t>>> memory_resources(std::string_view instance_id) {
    auto id = win32::wide(instance_id);
    DEVINST node = 0;
    if (::CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS)
        return std::unexpected(win32::error(ERROR_NOT_FOUND));
    win32::LogConf conf;
    if (::CM_Get_First_Log_Conf(conf.put(), node, ALLOC_LOG_CONF) != CR_SUCCESS) {
        (void)conf.release();  // nothing was handed out
        return std::unexpected(win32::error(ERROR_NOT_FOUND));
    }
    std::vector<std::vector<std::uint8_t>> out;
    walk(conf.get(), ResType_Mem, out);
    walk(conf.get(), ResType_MemLarge, out);
    return out;
}

}  // namespace os::devices
