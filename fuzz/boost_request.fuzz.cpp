// The elevated boost worker's request: its command-line argument, hexadecimal, then strict JSON. The
// reader only: the worker's checks of a request against the machine run in the tests.
#include "app/src/boost/admin.h"
#include "app/src/core/elevated.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = fuzz::text(data, size);
    // both the argument as it comes and its decoded bytes
    if (auto bytes = core::elevated::request_of(in)) (void)boost::parse_request(*bytes);
    fuzz::text_round_trip(in, [](std::string_view t) { return boost::parse_request(t); },
                          [](const boost::Request& r) { return boost::request_json(r); });
    return 0;
}
