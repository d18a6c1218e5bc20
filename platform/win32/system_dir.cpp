// The system folder through GetSystemDirectoryW.
#include <windows.h>

#include <vector>

#include "platform/os/system_dir.h"

namespace os {

SystemDir system_directory(std::uint32_t capacity) {
    std::vector<wchar_t> buf(capacity ? capacity : 1, L'\0');
    UINT n = ::GetSystemDirectoryW(buf.data(), capacity);
    SystemDir out{n, {}};
    if (n > 0 && n < capacity) out.text.assign(reinterpret_cast<const char16_t*>(buf.data()), n);
    return out;
}

}  // namespace os
