/*
 * Connects the page's commands to the profile and undo functions. Each handler passes its text on
 * and turns the result into an answer, an error sentence becoming the failed answer.
 */
#include "app/src/shell/commands.h"
#include "app/src/shell/profile.h"
#include "app/src/shell/profile_plan.h"
#include "app/src/shell/undo.h"

namespace shell {

namespace {

cmd::Answer text_answer(std::expected<std::string, std::string> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return cmd::json(std::move(*r));
}

}  // namespace

cmd::Answer cmd_profile_export(const cmd::Args&) { return cmd::json(export_profile()); }

cmd::Answer cmd_profile_save(const cmd::Args&) { return text_answer(save_profile()); }

cmd::Answer cmd_profile_read(const cmd::Args&) { return text_answer(read_profile()); }

// Does not use text_answer: a successful check is a record, which check_json builds, not a text.
cmd::Answer cmd_profile_check(const cmd::Args& a) {
    auto c = check_profile(a.text("text"));
    if (!c) return std::unexpected(c.error());
    return check_json(*c);
}

cmd::Answer cmd_profile_apply(const cmd::Args& a) { return text_answer(apply_profile(a.text("text"))); }

cmd::Answer cmd_undo_all(const cmd::Args&) { return text_answer(undo_all()); }

}  // namespace shell
