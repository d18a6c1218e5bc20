// The peripherals command.
#pragma once
#include "../main/dispatch.h"
#include "devices.h"

namespace gear {

// {"mice", "keyboards", "audio"}, each a list of {"name", "brand", "app", "vid", "pid", "link"}.
nlohmann::ordered_json to_json(const Devices& d);
cmd::Answer cmd_gear(const cmd::Args& a);

}  // namespace gear
