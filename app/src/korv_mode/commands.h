// Korv Mode's commands: korv_set, korv, korv_auto_set, korv_auto_get.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace korv_mode {

// korv_set {pick: list of texts} → null.
[[nodiscard]] cmd::Answer cmd_korv_set(const cmd::Args& a);
// korv {on: boolean} → BoostResult.
[[nodiscard]] cmd::Answer cmd_korv(const cmd::Args& a);
// korv_auto_set {auto: boolean, hotkey: text} → KorvAuto.
[[nodiscard]] cmd::Answer cmd_korv_auto_set(const cmd::Args& a);
// korv_auto_get → KorvAuto.
[[nodiscard]] cmd::Answer cmd_korv_auto_get(const cmd::Args& a);

}  // namespace korv_mode
