// The work of the headless command-line modes, each in its own module. The entry point ends the
// process with the exit code these give.
#pragma once
#include <string>
#include <string_view>

namespace shell::modes {

int agent();                             // --agent: Korv Mode's background agent
int boost_admin(std::string_view hex);   // --boost-admin <hex>: the elevated boost worker
int gpu_admin(std::string_view hex);     // --gpu-admin <hex>: the elevated NVIDIA worker
std::string report();                    // --report <path>: the checkup as pretty JSON
std::string scan();                      // --scan <path>: the clean-up scan as pretty JSON

// True while a mode's module is not built yet (its mode then exits with 1 and writes nothing).
bool missing(std::string_view mode);

}  // namespace shell::modes
