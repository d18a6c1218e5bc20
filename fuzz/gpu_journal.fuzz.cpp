// gpu.json, the journal of the NVIDIA per-game profiles.
#include "app/src/gpu/journal.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::round_trip(fuzz::text(data, size), [](std::string_view t) { return gpu::parse_journal(t); },
                     [](const gpu::Store& s) { return gpu::journal_text(s); });
    return 0;
}
