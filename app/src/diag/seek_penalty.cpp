/*
 * Folds the platform's optional yes-or-no answer into a number: none gives 2, yes 1, no 0.
 */
#include "app/src/diag/seek_penalty.h"

#include <string>

#include "platform/os/drives.h"

namespace diag {

std::uint8_t seek_penalty(std::string_view volume) {
    auto p = os::drives::seek_penalty(std::string(volume));
    if (!p) return 2;
    return *p ? 1 : 0;
}

}  // namespace diag
