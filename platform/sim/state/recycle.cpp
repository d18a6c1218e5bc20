/*
 * Converts the Recycle Bin to and from JSON and fills it with three deleted files.
 */
#include "platform/sim/state/recycle.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(Recycled, name, size, stuck)

SIM_JSON(Recycle, items, query_fails, emptied)

void defaults(Recycle& v) {
    // Also clears the failure switch and the emptied count.
    v = Recycle{};
    v.items = {
        {"C:\\Users\\Player\\Downloads\\old-driver-setup.exe", 734003200, false},
        {"C:\\Users\\Player\\Videos\\clip-2024-03-02.mp4", 1288490188, false},
        {"C:\\Users\\Player\\Documents\\notes.txt", 4096, false},
    };
}

}  // namespace sim
