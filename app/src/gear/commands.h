// The peripherals command.
#pragma once
#include "app/src/cmd/dispatch.h"
#include "app/src/gear/devices.h"

namespace gear {

// {"mice", "keyboards", "audio"}, each a list of {"name", "brand", "app", "vid", "pid", "link"}.
nlohmann::ordered_json to_json(const Devices& d);
[[nodiscard]] cmd::Answer cmd_gear(const cmd::Args& a);

}  // namespace gear
