// Which monitors the companion covers.
#pragma once
#include <vector>

#include "lib/config/config.h"
#include "lib/config/screens.h"

namespace config {

// From the monitors in the system's order and the settings' `cover` names (compared byte for byte):
// nothing with fewer than two monitors; else the named ones in the system's order, or every monitor but
// the primary when that names none or all of them (so with a primary among them, a choice never holds
// every monitor). A try (`preview`) with nothing chosen covers every monitor.
std::vector<win::Screen> covered(const std::vector<win::Screen>& screens, const Config& cfg, bool preview);

}  // namespace config
