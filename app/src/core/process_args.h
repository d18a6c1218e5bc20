// The process's own command line, kept once by the entry point for the commands that read it.
#pragma once
#include <string>
#include <vector>

namespace core {

// True when any argument, argument 0 included, is "--narvo-app".
bool is_narvo_app(const std::vector<std::string>& args);
// "narvo" when any argument equals "--narvo-page", else "home".
std::string start_page(const std::vector<std::string>& args);

// Stored by the entry point before the first command runs.
void set_process_args(std::vector<std::string> args);
// The stored argument list (empty before set_process_args).
const std::vector<std::string>& process_args();

}  // namespace core
