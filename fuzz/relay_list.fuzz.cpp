// Steam's relay list, fetched from the network.
#include "app/src/net/servers.h"
#include "fuzz/fuzz.h"
#include "platform/os/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // read as the relay check reads the fetched list: keys may repeat in another server's answer
    if (auto j = os::json::read(fuzz::text(data, size), {.may_repeat = os::json::any_repeat}))
        (void)net::steam_relays(*j);
    return 0;
}
