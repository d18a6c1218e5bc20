// The clean-up page's commands.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace cleanup {

// scan_clean: no arguments → CleanScan.
[[nodiscard]] cmd::Answer scan_clean(const cmd::Args& a);
// do_clean {ids: list of texts} → CleanSum of everything cleared.
[[nodiscard]] cmd::Answer do_clean(const cmd::Args& a);

}  // namespace cleanup
