// The diagnosis commands of the system checkup and the recorders.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace diag {

[[nodiscard]] cmd::Answer diagnose(const cmd::Args& a);           // the Report as compact JSON
[[nodiscard]] cmd::Answer cmd_recorders_running(const cmd::Args& a);
[[nodiscard]] cmd::Answer cmd_recorders_close(const cmd::Args& a);  // names: list of texts, force: bool

}  // namespace diag
