// app.json, Narvo's look, written by the page and read by both programs.
#include "fuzz/fuzz.h"
#include "lib/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::text_round_trip(fuzz::text(data, size), [](std::string_view t) { return config::parse(t); },
                          [](const config::Config& c) { return config::to_text(c); });
    return 0;
}
