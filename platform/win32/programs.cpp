/*
 * Tells whether a path exists; a directory counts too, and a failed lookup reads as absent.
 */
#include <windows.h>

#include "platform/os/programs.h"

namespace os::proc {

bool present(const std::filesystem::path& exe) {
    return ::GetFileAttributesW(exe.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace os::proc
