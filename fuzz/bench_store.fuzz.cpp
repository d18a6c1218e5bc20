// bench.json, the saved frame-time runs.
#include "app/src/bench/runs.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // by text: a number is written with the digits that read back as the same double
    fuzz::text_round_trip(fuzz::text(data, size), [](std::string_view t) { return bench::parse_store(t); },
                          [](const std::vector<bench::Run>& runs) { return bench::store_text(runs); });
    return 0;
}
