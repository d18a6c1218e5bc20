#include "commands.h"

#include "checkup.h"
#include "ping.h"

namespace netsec {

cmd::Answer netsec_command(const cmd::Args&) { return to_json(checkup()); }

cmd::Answer net_ping_command(const cmd::Args&) {
    try {
        return diag::to_json(ping_check());
    } catch (const std::exception&) {
        return cmd::json(nullptr);  // the work did not complete
    }
}

}  // namespace netsec
