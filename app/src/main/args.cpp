/*
 * Holds one process-wide argument list, empty until set_process_args runs. process_args returns a
 * reference, so a later set changes what its holders see.
 */
#include "args.h"

#include <algorithm>

namespace shell {

namespace {
std::vector<std::string>& stored() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

bool is_narvo_app(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--narvo-app") != args.end();
}

void set_process_args(std::vector<std::string> args) { stored() = std::move(args); }

const std::vector<std::string>& process_args() { return stored(); }

}  // namespace shell
