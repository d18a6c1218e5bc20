// settings.json, the program's own settings.
#include "app/src/core/prefs.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both directions are handed over as lambdas, so the helper can parse the input and write the
    // result again.
    fuzz::text_round_trip(fuzz::text(data, size), [](std::string_view t) { return core::parse_prefs(t); },
                          [](const core::Prefs& p) { return core::prefs_text(p); });
    return 0;
}
