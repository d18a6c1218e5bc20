// A device's allocated memory windows through the configuration manager.
#include <windows.h>
#include <cfgmgr32.h>

#include "platform/os/device_resources.h"
#include "platform/win32/wide.h"

namespace os::devices {

namespace {

struct LogConf {
    LOG_CONF h = 0;
    ~LogConf() {
        if (h) ::CM_Free_Log_Conf_Handle(h);
    }
};

// One type's descriptors, each handle freed as the walk moves on.
void walk(LOG_CONF conf, RESOURCEID type, std::vector<std::vector<std::uint8_t>>& out) {
    RES_DES cur = RES_DES(conf);  // the walk starts from the configuration itself, which is not freed here
    for (std::size_t n = 0; n < max_descriptors; ++n) {
        RES_DES next = 0;
        if (::CM_Get_Next_Res_Des(&next, cur, type, nullptr, 0) != CR_SUCCESS) break;
        if (cur != RES_DES(conf)) ::CM_Free_Res_Des_Handle(cur);
        cur = next;
        ULONG size = 0;
        if (::CM_Get_Res_Des_Data_Size(&size, cur, 0) != CR_SUCCESS) continue;
        if (size < min_descriptor_bytes || size > max_descriptor_bytes) continue;
        std::vector<std::uint8_t> data(size);
        if (::CM_Get_Res_Des_Data(cur, data.data(), size, 0) == CR_SUCCESS) out.push_back(std::move(data));
    }
    if (cur != RES_DES(conf)) ::CM_Free_Res_Des_Handle(cur);
}

}  // namespace

Result<std::vector<std::vector<std::uint8_t>>> memory_resources(std::string_view instance_id) {
    auto id = win32::wide(instance_id);
    DEVINST node = 0;
    if (::CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS)
        return std::unexpected(win32::error(ERROR_NOT_FOUND));
    LogConf conf;
    if (::CM_Get_First_Log_Conf(&conf.h, node, ALLOC_LOG_CONF) != CR_SUCCESS) {
        conf.h = 0;
        return std::unexpected(win32::error(ERROR_NOT_FOUND));
    }
    std::vector<std::vector<std::uint8_t>> out;
    walk(conf.h, ResType_Mem, out);
    walk(conf.h, ResType_MemLarge, out);
    return out;
}

}  // namespace os::devices
