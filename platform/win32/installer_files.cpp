/*
 * Reads, writes and replaces files through Win32 handles. A HeldFile owns one read handle from
 * open until it is destroyed, and successive reads go on from that handle's file position. Writing
 * and moving keep no state between calls. Failures come back as errors built from Windows codes.
 */
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/os/installer_files.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os {

struct HeldFile::Held {
    win32::FileHandle file;
};

void HeldFile::Release::operator()(Held* h) const { delete h; }

Result<HeldFile> HeldFile::open(const std::filesystem::path& path) {
    // read sharing only: no writer, no rename, no delete while we hold it
    win32::FileHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h) return std::unexpected(win32::last_error());
    HeldFile f;
    f.held_.reset(new Held{std::move(h)});
    return f;
}

Result<std::size_t> HeldFile::read(std::span<char> buf) {
    DWORD n = 0;
    // ReadFile counts in a DWORD, so one call asks for at most 1 GiB (1u << 30); a 3 GiB buffer
    // takes at least three calls. For a non-empty buffer, a result of 0 means end of file.
    DWORD want = DWORD(std::min<std::size_t>(buf.size(), 1u << 30));
    if (!held_) return std::unexpected(win32::error(ERROR_INVALID_HANDLE));
    if (!::ReadFile(held_->file.get(), buf.data(), want, &n, nullptr)) return std::unexpected(win32::last_error());
    return std::size_t(n);
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
    // Holds the first failure while the inner block closes the handle. The file is open with no
    // sharing, so DeleteFileW below could not remove it before that.
    DWORD code = 0;
    {
        win32::FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return std::unexpected(win32::last_error());
        for (std::size_t done = 0; done < bytes.size() && !code;) {
            // Writes go out in pieces of at most 16 MiB: 40 MiB goes as 16, 16 and 8.
            DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 24)), n = 0;
            if (!::WriteFile(f.get(), bytes.data() + done, chunk, &n, nullptr))
                code = ::GetLastError();
            done += n;
        }
        if (!code && !::FlushFileBuffers(f.get())) code = ::GetLastError();
    }
    if (code) {
        ::DeleteFileW(path.c_str());
        return std::unexpected(win32::error(code));
    }
    return {};
}

Result<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(win32::last_error());
    return {};
}

}  // namespace os
