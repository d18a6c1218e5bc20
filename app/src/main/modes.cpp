// Each mode calls into its module once the module exists; until then it reports itself missing.
#include "app/src/main/modes.h"

#include "app/src/boost/admin.h"
#include "app/src/cleanup/cleanup.h"
#include "app/src/diag/checkup.h"
#include "app/src/gpu/worker.h"
#include "app/src/korv_mode/agent.h"
#include "lib/config/store.h"

namespace shell::modes {

int agent() {
    korv_mode::agent();
    return 0;
}

int boost_admin(std::string_view hex) { return int(boost::admin(hex)); }

int gpu_admin(std::string_view hex) { return int(gpu::admin(hex)); }

std::string report() { return store::pretty(diag::to_json(diag::checkup())); }

std::string scan() { return store::pretty(cleanup::to_json(cleanup::scan())); }

bool missing(std::string_view) { return false; }

}  // namespace shell::modes
