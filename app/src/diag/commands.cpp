/*
 * Adapts command calls to the checkup and recorder functions: arguments are unpacked from Args,
 * results become JSON, and an error text travels on as the unexpected side of the Answer.
 */
#include "app/src/diag/commands.h"

#include "app/src/diag/checkup.h"
#include "app/src/diag/recorders.h"

namespace diag {

cmd::Answer diagnose(const cmd::Args&) { return to_json(checkup()); }

cmd::Answer cmd_recorders_running(const cmd::Args&) {
    auto r = recorders_running();
    if (!r) return std::unexpected(r.error());
    auto j = cmd::json::array();
    for (auto& x : *r) j.push_back(to_json(x));
    return j;
}

cmd::Answer cmd_recorders_close(const cmd::Args& a) {
    auto names = a.texts("names");
    bool force = a.flag("force");
    auto r = recorders_close(names, force);
    if (!r) return std::unexpected(r.error());
    return cmd::json(*r);
}

}  // namespace diag
