// The Recycle Bin of all drives: its size and item count, and emptying it without any window.
#pragma once
#include <cstdint>

#include "platform/os/error.h"

namespace os::recycle {

// SHQUERYRBINFO's two numbers as the shell reports them (signed, as it stores them).
struct Info {
    std::int64_t bytes = 0;
    std::int64_t items = 0;
};

// SHQueryRecycleBinW over all drives; the error carries the failing HRESULT as its code.
[[nodiscard]] Result<Info> query();

// SHEmptyRecycleBinW over all drives with no confirmation, no progress window and no sound.
void empty();

}  // namespace os::recycle
