// The diagnosis commands of the system checkup and the recorders.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace diag {

cmd::Answer diagnose(const cmd::Args& a);           // the Report as compact JSON
cmd::Answer cmd_recorders_running(const cmd::Args& a);
cmd::Answer cmd_recorders_close(const cmd::Args& a);  // names: list of texts, force: bool

}  // namespace diag
