/*
 * Looks for two exact switches in an argument list and holds the process-wide copy of that list.
 */
#include "app/src/core/process_args.h"

#include <algorithm>

namespace core {

namespace {
std::vector<std::string>& stored() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

bool is_narvo_app(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--narvo-app") != args.end();
}

std::string start_page(const std::vector<std::string>& args) {
    for (auto& a : args)
        if (a == "--narvo-page") return "narvo";
    return "home";
}

// Nothing locks the list and process_args returns a reference to it, so set it before other
// threads read.
void set_process_args(std::vector<std::string> args) { stored() = std::move(args); }

const std::vector<std::string>& process_args() { return stored(); }

}  // namespace core
