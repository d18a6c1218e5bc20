/*
 * Reports a program as present when its path exists, even as a dangling link, or when the
 * simulated tools include its file name.
 */
#include <sys/stat.h>

#include "platform/os/programs.h"
#include "platform/sim/tools.h"

namespace os::proc {

bool present(const std::filesystem::path& exe) {
    struct stat st {};
    if (::lstat(exe.c_str(), &st) == 0) return true;
    return sim::find_tool(exe.filename().string()).has_value();
}

}  // namespace os::proc
