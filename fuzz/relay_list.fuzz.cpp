// Steam's relay list, fetched from the network.
#include "app/src/net/servers.h"
#include "fuzz/fuzz.h"
#include "lib/config/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto j = store::parse(fuzz::text(data, size))) (void)net::steam_relays(*j);
    return 0;
}
