// Games' own settings files: every format's patcher at both levels, the sensitivity readers, and
// Steam's library list.
#include "app/src/games/fmt.h"
#include "app/src/games/locate.h"
#include "app/src/games/sens.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = fuzz::text(data, size);
    for (auto& row : games::fmt::all())
        for (std::uint8_t level : {1, 2}) (void)games::fmt::patch(row, level, in);
    (void)games::fmt::value_of(in, "sensitivity");
    (void)games::fmt::decimal(in);
    (void)games::cs2_sens(in);
    (void)games::apex_sens(in);
    (void)games::r6_sens(in);
    (void)games::library_texts("C:\\Program Files (x86)\\Steam", in);
    return 0;
}
