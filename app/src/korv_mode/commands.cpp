/*
 * Bridges the page's commands to Korv Mode: arguments are read, one operation runs, and its result
 * becomes the answer, with error texts passed on unchanged. Switching from here carries
 * Source::page, which is what lets apply_filter keep admin boosts.
 */
#include "app/src/korv_mode/commands.h"

#include "app/src/korv_mode/korv_mode.h"

namespace korv_mode {

cmd::Answer cmd_korv_set(const cmd::Args& a) {
    auto pick = a.texts("pick");
    if (auto done = set_picks(pick); !done) return std::unexpected(done.error());
    return cmd::json(nullptr);
}

cmd::Answer cmd_korv(const cmd::Args& a) {
    bool on = a.flag("on");
    auto r = switch_to(on, Source::page);
    if (!r) return std::unexpected(r.error());
    return boost::result_value(*r);
}

cmd::Answer cmd_korv_auto_set(const cmd::Args& a) {
    bool auto_ = a.flag("auto");
    auto key = a.text("hotkey");
    auto r = set_auto(auto_, key);
    if (!r) return std::unexpected(r.error());
    return auto_state_value(*r);
}

cmd::Answer cmd_korv_auto_get(const cmd::Args&) { return auto_state_value(auto_state()); }

}  // namespace korv_mode
