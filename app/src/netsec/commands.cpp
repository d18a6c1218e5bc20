/*
 * Connects the checkup and the ping check to the command dispatcher, ignoring the arguments and
 * returning each result as JSON.
 */
#include "app/src/netsec/commands.h"

#include "app/src/netsec/checkup.h"
#include "app/src/netsec/ping.h"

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
