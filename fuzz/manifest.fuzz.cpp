// The update manifest as the network gives it.
#include "app/src/update/update.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto m = update::parse_manifest(fuzz::text(data, size));
    if (!m) return 0;
    auto again = update::manifest_from(update::to_json(*m));
    fuzz::expect(again && *again == *m, "a manifest read back as something else");
    return 0;
}
