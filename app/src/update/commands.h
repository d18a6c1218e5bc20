// The update commands of the page.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace update {

[[nodiscard]] cmd::Answer update_check(const cmd::Args& a);    // force: bool → UpdateReply (blocking pool)
[[nodiscard]] cmd::Answer update_install(const cmd::Args& a);  // → ends the program, or a sentence
[[nodiscard]] cmd::Answer update_auto(const cmd::Args& a);     // on: bool → null, or the save's error
[[nodiscard]] cmd::Answer update_state(const cmd::Args& a);    // → UpdateState

}  // namespace update
