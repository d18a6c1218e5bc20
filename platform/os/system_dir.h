// The Windows system folder exactly as GetSystemDirectoryW writes it ("C:\Windows\System32").
#pragma once
#include <cstdint>
#include <string>

namespace os {

struct SystemDir {
    std::uint32_t length = 0;  // what the call returned: 0 on failure, `capacity` or more when too small
    std::u16string text;       // the units written (empty unless 0 < length < capacity)
};

// GetSystemDirectoryW into a buffer of `capacity` units.
[[nodiscard]] SystemDir system_directory(std::uint32_t capacity);

}  // namespace os
