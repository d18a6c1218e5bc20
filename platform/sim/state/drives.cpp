/*
 * Converts the lettered drives to and from JSON and sets the built-in pair.
 */
#include "platform/sim/state/drives.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimDrive, root, type, label, total, free, seek_penalty, space_fails)

SIM_JSON(Drives, list)

void defaults(Drives& v) {
    // Replaces the whole list; space_fails is not given and stays false.
    v.list = {
        {"C:\\", 3, "Windows", 1000202039296ull, 312540000000ull, 0},
        {"D:\\", 3, "Games", 2000398934016ull, 402000000000ull, 1},
    };
}

}  // namespace sim
