// update.json, the update check's state with the installer that is ready.
#include "app/src/update/update.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::round_trip(fuzz::text(data, size), [](std::string_view t) { return update::parse_saved(t); },
                     [](const update::Saved& s) { return update::to_text(s); });
    return 0;
}
