/*
 * Reads whole files, creates folders, makes names for temporary files and removes files, turning
 * Windows error codes into results the caller can test. States that already suit the caller, such
 * as a folder that exists or a file already gone, count as success.
 */
#include <windows.h>

#include <atomic>

#include "platform/os/files.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

Result<std::string> read_file(const fs::path& path) {
    win32::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return std::unexpected(win32::last_error());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(f.get(), &size)) return std::unexpected(win32::last_error());
    std::string out;
    // The size is just a hint; the loop reads until the end, so a file that grows or shrinks
    // meanwhile is still read properly.
    out.reserve(std::size_t(size.QuadPart));
    char buf[65536];
    while (true) {
        DWORD n = 0;
        if (!::ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) return std::unexpected(win32::last_error());
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

Result<void> create_dirs(const fs::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(win32::error(DWORD(ec.value())));
    // Catches a plain file standing at that path.
    if (!fs::is_directory(dir, ec)) return std::unexpected(win32::error(ERROR_ALREADY_EXISTS));
    return {};
}

fs::path temp_name_for(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    // For "a.dat" in process 1234 the first name is "a.dat.1234-0.tmp". The process number
    // separates running programs, and the atomic counter separates threads and repeated calls. The
    // name stays in the target's own folder.
    auto name = path.filename().wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter.fetch_add(1)) + L".tmp";
    return path.parent_path() / name;
}

Result<void> remove_file(const fs::path& path) {
    if (!::DeleteFileW(path.c_str())) {
        DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return std::unexpected(win32::error(code));
    }
    return {};
}

}  // namespace os
