// The firmware's SMBIOS table, as Windows hands it over.
#include "app/src/diag/smbios.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (auto& m : diag::memory_modules({data, size})) fuzz::expect(m.size_mb > 0, "a module without a size");
    return 0;
}
