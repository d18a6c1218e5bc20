// UTF-8 <-> wide text at the Windows boundary, and Windows error codes as os::Error.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/text.h"

namespace win32 {

inline std::wstring wide(std::string_view utf8) {
    auto u = os::to_utf16(utf8);
    return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view w) {
    return os::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// The system's description of a Windows error code, without the trailing line break.
os::Error error(DWORD code);
inline os::Error last_error() { return error(::GetLastError()); }

}  // namespace win32
