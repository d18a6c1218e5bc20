/*
 * Turns each page command into a call of the update module and its result into an answer, passing
 * error sentences on unchanged.
 */
#include "app/src/update/commands.h"

#include "app/src/core/show.h"
#include "app/src/update/check.h"

namespace update {

cmd::Answer update_check(const cmd::Args& a) { return to_json(check(a.flag("force"))); }

cmd::Answer update_install(const cmd::Args&) {
    if (auto r = install(); !r) return std::unexpected(r.error());
    core::exit_app(0);  // the window closes while the installer runs
}

cmd::Answer update_auto(const cmd::Args& a) {
    bool on = a.flag("on");
    // Edits a freshly loaded state, so the other saved fields keep their values.
    if (auto r = change([&](Saved& s) { s.auto_ = on; }); !r) return std::unexpected(r.error());
    return cmd::json(nullptr);
}

cmd::Answer update_state(const cmd::Args&) { return state(); }

}  // namespace update
