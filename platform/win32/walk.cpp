// Folder walking, final paths, deletion and the Recycle Bin over the Windows API. Paths go to Windows
// in their "\\?\" form so that deep folders past MAX_PATH can be walked and cleared.
#include <windows.h>
#include <shellapi.h>

#include "platform/os/recycle.h"
#include "platform/os/walk.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::walk {

namespace {

std::uint64_t ticks(const FILETIME& t) { return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The path as Windows would normalise it, with the prefix that lifts the MAX_PATH limit.
std::wstring long_form(const fs::path& path) {
    std::wstring s = path.lexically_normal().wstring();
    for (auto& c : s)
        if (c == L'/') c = L'\\';
    if (s.starts_with(L"\\\\?\\") || s.starts_with(L"\\\\.\\")) return s;
    while (s.size() > 3 && s.back() == L'\\') s.pop_back();
    if (s.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + s.substr(2);
    if (s.size() >= 3 && s[1] == L':' && s[2] == L'\\') return L"\\\\?\\" + s;
    return s;  // relative: left to Windows as it is
}

// GetFinalPathNameByHandleW without the "\\?\" (or "\\?\UNC\") prefix.
Result<fs::path> final_path(HANDLE h) {
    std::wstring buf(512, L'\0');
    while (true) {
        DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::unexpected(win32::last_error());
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.assign(n + 1, L'\0');
    }
    if (buf.starts_with(L"\\\\?\\UNC\\")) buf = L"\\\\" + buf.substr(8);
    else if (buf.starts_with(L"\\\\?\\")) buf = buf.substr(4);
    return fs::path(buf);
}

}  // namespace

Result<std::vector<Entry>> list(const fs::path& dir) {
    auto pattern = long_form(dir);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW d{};
    win32::FindHandle h(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    std::vector<Entry> out;
    if (!h) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return out;  // nothing at all, not even "." (a drive root)
        return std::unexpected(win32::error(code));
    }
    do {
        std::wstring_view n = d.cFileName;
        if (n == L"." || n == L"..") continue;
        Entry e;
        e.name = fs::path(std::wstring(n));
        e.attributes = d.dwFileAttributes;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) e.reparse_tag = d.dwReserved0;
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            e.size = (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
        e.created = ticks(d.ftCreationTime);
        e.written = ticks(d.ftLastWriteTime);
        out.push_back(std::move(e));
    } while (::FindNextFileW(h.get(), &d));
    return out;  // a failure part way (other than the end) keeps what was read
}

Result<Entry> info(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(long_form(path).c_str(), GetFileExInfoStandard, &d))
        return std::unexpected(win32::last_error());
    Entry e;
    e.name = path.filename();
    e.attributes = d.dwFileAttributes;
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) e.size = (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    e.created = ticks(d.ftCreationTime);
    e.written = ticks(d.ftLastWriteTime);
    if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // the tag, from the entry itself opened without following it
        win32::FileHandle h(::CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!h) return std::unexpected(win32::last_error());
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag))
            return std::unexpected(win32::last_error());
        e.attributes = tag.FileAttributes;
        e.reparse_tag = tag.ReparseTag;
    }
    return e;
}

Result<fs::path> canonical(const fs::path& path) {
    win32::FileHandle h(::CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return std::unexpected(win32::last_error());
    return final_path(h.get());
}

Result<void> delete_file(const fs::path& path) {
    // the entry itself: a link is opened as the link, a folder does not open without backup semantics
    win32::FileHandle h(::CreateFileW(long_form(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return std::unexpected(win32::last_error());
    BY_HANDLE_FILE_INFORMATION fi{};
    if (!::GetFileInformationByHandle(h.get(), &fi)) return std::unexpected(win32::last_error());
    if (fi.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return std::unexpected(win32::error(ERROR_ACCESS_DENIED));
    // what was opened must be the file named, not something a link led to (Wine opens Unix links'
    // targets and reports them as plain files)
    auto opened = final_path(h.get());
    if (!opened) return std::unexpected(opened.error());
    auto want = path.lexically_normal();
    if (!os::iequals_ascii(win32::narrow(opened->wstring()), win32::narrow(want.make_preferred().wstring())))
        return std::unexpected(win32::error(ERROR_ACCESS_DENIED));
    FILE_DISPOSITION_INFO del{TRUE};
    if (!::SetFileInformationByHandle(h.get(), FileDispositionInfo, &del, sizeof del))
        return std::unexpected(win32::last_error());
    return {};
}

Result<void> remove_dir(const fs::path& path) {
    if (!::RemoveDirectoryW(long_form(path).c_str())) return std::unexpected(win32::last_error());
    return {};
}

std::uint64_t now() {
    FILETIME t{};
    ::GetSystemTimePreciseAsFileTime(&t);
    return ticks(t);
}

}  // namespace os::walk

namespace os::recycle {

static_assert(sizeof(SHQUERYRBINFO) == 24, "SHQUERYRBINFO is 24 bytes on x64");

Result<Info> query() {
    SHQUERYRBINFO q{};
    q.cbSize = sizeof q;
    HRESULT hr = ::SHQueryRecycleBinW(nullptr, &q);
    if (FAILED(hr)) return std::unexpected(win32::error(DWORD(hr)));
    return Info{q.i64Size, q.i64NumItems};
}

void empty() {
    // the result is not examined: the caller queries the bin again to see what went
    (void)::SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
}

}  // namespace os::recycle
