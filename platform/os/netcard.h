// Restarting a network card through the device installer (SetupAPI DIF_PROPERTYCHANGE), so that
// changed driver settings take effect without a Windows restart.
#pragma once
#include <string_view>

#include "platform/os/error.h"

namespace os::netcard {

// The present network-class device whose driver key ("{4d36e972-...}\0007", ASCII case ignored) matches
// is restarted. FILE_NOT_FOUND when no such device is present.
[[nodiscard]] Result<void> restart(std::string_view driver_key);

}  // namespace os::netcard
