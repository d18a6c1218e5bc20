// A frame-time capture: the CSV file the recorder writes.
#include "app/src/bench/capture.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)bench::read_capture(fuzz::text(data, size));
    return 0;
}
