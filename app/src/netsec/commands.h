// Commands of the network and security checkup and the ping check.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace netsec {

[[nodiscard]] cmd::Answer netsec_command(const cmd::Args& a);    // netsec (blocking pool)
[[nodiscard]] cmd::Answer net_ping_command(const cmd::Args& a);  // net_ping (blocking pool)

}  // namespace netsec
