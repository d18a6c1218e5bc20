// The elevated NVIDIA worker's request (the operations on the driver's profiles).
#include "app/src/core/elevated.h"
#include "app/src/gpu/op.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = fuzz::text(data, size);
    if (auto bytes = core::elevated::request_of(in)) (void)gpu::parse_request(*bytes);
    fuzz::round_trip(in, [](std::string_view t) { return gpu::parse_request(t); },
                     [](const std::vector<gpu::Op>& ops) { return gpu::request_json(ops); });
    return 0;
}
