/*
 * Answers questions about the process and its surroundings: environment variables, standard
 * folders, the command line, its own path, and the wording of system error codes. Text crosses
 * this border in one direction each way: narrow strings from callers are widened before a Windows
 * call, and wide results are narrowed or put into a path. The functions share no state of their
 * own, but set_env and system_dlls_only change settings of the whole process. Buffers the system
 * allocates are held by owning wrappers, so early returns need no clean-up.
 */
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "platform/os/env.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace win32 {

os::Error error(DWORD code) {
    LocalMemory<wchar_t> buf;
    // English is asked for first; a system without those messages returns 0, and the second call
    // takes whatever language it has.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                               reinterpret_cast<wchar_t*>(buf.put()), 0, nullptr);
    if (n == 0)
        n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(buf.put()), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf.get(), n) : std::wstring();
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    // No system text for this code, so the plain error made from the number stands in.
    if (text.empty()) return os::error(code);
    return os::Error{code, narrow(text)};
}

}  // namespace win32

namespace os {

std::optional<std::string> env(std::string_view name) {
    auto w = win32::wide(name);
    ::SetLastError(0);
    // With no buffer the call returns the size with the terminating zero, and the second call
    // returns the length without it: for "abc" first 4, then 3. The last error is cleared
    // beforehand because 0 alone does not tell a missing variable from other cases.
    DWORD n = ::GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();  // set to the empty text
    }
    std::wstring buf(n, L'\0');
    n = ::GetEnvironmentVariableW(w.c_str(), buf.data(), n);
    buf.resize(n);
    return win32::narrow(buf);
}

void set_env(std::string_view name, const std::optional<std::string>& value) {
    auto w = win32::wide(name);
    // No value removes the variable, which differs from setting it to an empty text.
    if (value) {
        ::SetEnvironmentVariableW(w.c_str(), win32::wide(*value).c_str());
    } else {
        ::SetEnvironmentVariableW(w.c_str(), nullptr);
    }
}

std::filesystem::path temp_dir() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
    // A result beyond the buffer is the size needed, not a length, and the buffer then holds no
    // usable path.
    if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buf, n));
}

std::optional<std::filesystem::path> known_folder(Folder f) {
    const KNOWNFOLDERID* id = nullptr;
    switch (f) {
        case Folder::local_app_data: id = &FOLDERID_LocalAppData; break;
        case Folder::roaming_app_data: id = &FOLDERID_RoamingAppData; break;
        case Folder::documents: id = &FOLDERID_Documents; break;
        case Folder::saved_games: id = &FOLDERID_SavedGames; break;
        case Folder::profile: id = &FOLDERID_Profile; break;
        case Folder::program_data: id = &FOLDERID_ProgramData; break;
        case Folder::windows: id = &FOLDERID_Windows; break;
        case Folder::system: id = &FOLDERID_System; break;
        case Folder::program_files: id = &FOLDERID_ProgramFilesX64; break;
    }
    // The shell's text has to be freed even when the call fails, so the wrapper takes it before
    // the result is looked at.
    win32::TaskMemory<wchar_t> p;
    HRESULT hr = ::SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, p.put());
    if (FAILED(hr) || !p) return std::nullopt;
    return std::filesystem::path(p.get());
}

std::vector<std::string> args(int, char**) {
    std::vector<std::string> out;
    int n = 0;
    // The parameters are ignored in favour of the wide command line, which keeps characters
    // outside the process's code page. The array and its strings are one block, freed together.
    // The program's name comes first, as in argv.
    win32::LocalMemory<LPWSTR> argv(::CommandLineToArgvW(::GetCommandLineW(), &n));
    if (!argv) return out;
    for (int i = 0; i < n; ++i) out.push_back(win32::narrow(argv.get()[i]));
    return out;
}

std::filesystem::path exe_path() {
    std::wstring buf(MAX_PATH, L'\0');
    while (true) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return std::filesystem::path(L"Korvelin.exe");
        // A cut-off path returns the full buffer size, so only a smaller result is complete;
        // otherwise the buffer doubles, 260 to 520 and so on.
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

unsigned long process_id() { return ::GetCurrentProcessId(); }

// Affects later loads that pass no search flags of their own, so it belongs before them.
void system_dlls_only() { ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace os
