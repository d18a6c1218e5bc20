// Failures of Linux calls in Windows' codes and words, so that the simulated platform's messages match
// the Windows build's.
#pragma once
#include <filesystem>

#include "platform/os/error.h"

namespace os {

// The Windows error for an errno value of a file call (1, "Incorrect function.", for the rest).
Error from_errno(int e);

// A plain file without its owner's write bit: the simulated PC's read-only attribute (a link is not
// followed).
bool read_only(const std::filesystem::path& p);

}  // namespace os
