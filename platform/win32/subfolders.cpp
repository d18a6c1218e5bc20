// Folder listing through FindFirstFileExW, which also gives each entry's reparse tag.
#include <windows.h>

#include "platform/os/subfolders.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

std::vector<std::string> subfolders(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    auto pattern = (folder / L"*").wstring();
    WIN32_FIND_DATAW fd{};
    win32::FindHandle h(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!h) return out;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // symbolic links and junctions carry a name-surrogate reparse tag
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (fd.dwReserved0 & 0x20000000)) continue;
        std::wstring_view name(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
        if (name == L"." || name == L"..") continue;
        out.push_back(win32::narrow(name));
    } while (::FindNextFileW(h.get(), &fd));
    return out;
}

}  // namespace os
