// System Restore: a restore point before a set of system changes (SRSetRestorePointW from srclient.dll
// in the system folder, loaded when first needed).
#pragma once
#include <string_view>

#include "platform/os/error.h"

namespace os::restore {

// Begins and ends a "modify settings" restore point with the description (at most 255 characters). An
// error when System Restore is off, missing or refuses.
[[nodiscard]] Result<void> create_point(std::string_view description);

}  // namespace os::restore
