// The system folder through GetSystemDirectoryW, and functions of the DLLs in it.
#include <windows.h>

#include <vector>

#include "platform/os/system_dir.h"
#include "platform/win32/handle.h"

namespace os {

SystemDir system_directory(std::uint32_t capacity) {
    std::vector<wchar_t> buf(capacity ? capacity : 1, L'\0');
    UINT n = ::GetSystemDirectoryW(buf.data(), capacity);
    SystemDir out{n, {}};
    if (n > 0 && n < capacity) out.text.assign(reinterpret_cast<const char16_t*>(buf.data()), n);
    return out;
}

}  // namespace os

namespace win32 {

void* system_function(const wchar_t* dll, const char* name) {
    // the reference this takes is never given back: the DLL stays for the life of the process
    HMODULE m = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(m, name));
}

}  // namespace win32
