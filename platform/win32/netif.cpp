// Network interfaces over IP Helper. (Filled in with the network tests; until then the lists fail, which
// every caller treats as "no adapter".)
#include <windows.h>

#include "../os/netif.h"
#include "wide.h"

namespace os::net {

Result<std::vector<Adapter>> adapters(std::uint32_t) { return std::unexpected(win32::error(ERROR_NOT_SUPPORTED)); }

Result<std::vector<IfRow>> if_table() { return std::unexpected(win32::error(ERROR_NOT_SUPPORTED)); }

}  // namespace os::net
