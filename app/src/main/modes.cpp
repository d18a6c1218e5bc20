// Each mode calls into its module once the module exists; until then it reports itself missing.
#include "modes.h"

#include "boost/admin.h"

namespace shell::modes {

int agent() { return 1; }

int boost_admin(std::string_view hex) { return int(boost::admin(hex)); }

int gpu_admin(std::string_view) { return 1; }

std::string report() { return {}; }

std::string scan() { return {}; }

bool missing(std::string_view mode) {
    return mode == "--agent" || mode == "--gpu-admin" || mode == "--report" ||
           mode == "--scan";
}

}  // namespace shell::modes
