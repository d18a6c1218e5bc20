// Failures of Linux calls in Windows' codes and words, so that the simulated platform's messages match
// the Windows build's.
#pragma once
#include "platform/os/error.h"

namespace os {

// The Windows error for an errno value of a file call (1, "Incorrect function.", for the rest).
Error from_errno(int e);

}  // namespace os
