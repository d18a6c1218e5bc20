// Processes, the shell and windows over the Windows API.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::proc {

namespace {

// A bare tool name ("taskkill.exe") means the one in System32; no search path is ever used.
std::filesystem::path resolve(const std::filesystem::path& exe) {
    // Only a bare name is changed: "tools\x.exe" has a parent path and stays as it is.
    if (exe.has_parent_path() || exe.is_absolute()) return exe;
    auto sys = os::known_folder(os::Folder::system);
    return sys ? *sys / exe : exe;
}

struct Started {
    win32::Handle process;
};

// A plain start goes through CreateProcessW. Any other verb, such as "runas" for elevation, needs
// the shell, since CreateProcessW knows no verbs.
Result<Started> launch(const Launch& l) {
    auto exe = resolve(l.exe);
    auto params = win32::wide(quote_args(l.args));
    if (l.verb == "open" || l.verb.empty()) {
        // The program is quoted so that a path with spaces stays one argument. The string must be
        // writable, because CreateProcessW may change the command line in place.
        std::wstring cmdline = L"\"" + exe.wstring() + L"\"";
        if (!params.empty()) cmdline += L" " + params;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // Hiding takes two settings: SW_HIDE for a program's first window, and CREATE_NO_WINDOW
        // below for a console.
        if (l.hidden) {
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = SW_HIDE;
        }
        PROCESS_INFORMATION pi{};
        DWORD flags = l.hidden ? CREATE_NO_WINDOW : 0;
        if (!::CreateProcessW(exe.c_str(), cmdline.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
            return std::unexpected(win32::last_error());
        win32::Handle thread(pi.hThread);  // not needed: closed at once
        return Started{win32::Handle(pi.hProcess)};
    }
    auto verb = win32::wide(l.verb);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // These flags ask for the process handle, finish the launch before the call returns, so the
    // calling thread needs no message loop, and suppress the shell's error boxes.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = verb.c_str();
    auto file = exe.wstring();
    sei.lpFile = file.c_str();
    sei.lpParameters = params.empty() ? nullptr : params.c_str();
    sei.nShow = l.hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&sei)) return std::unexpected(win32::last_error());
    // The shell can succeed without starting a process, for instance by handing the file to a
    // running program; the handle is then null, which run() checks.
    return Started{win32::Handle(sei.hProcess)};
}

}  // namespace

Result<std::vector<Process>> snapshot() {
    // This call reports failure as INVALID_HANDLE_VALUE and not as null, like CreateFileW, so it
    // uses the same wrapper.
    win32::FileHandle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return std::unexpected(win32::last_error());
    PROCESSENTRY32W pe{};
    // Process32FirstW fails if the size is not set.
    pe.dwSize = sizeof pe;
    std::vector<Process> out;
    if (!::Process32FirstW(snap.get(), &pe)) return std::unexpected(win32::last_error());
    do {
        out.push_back({pe.th32ProcessID, pe.th32ParentProcessID, win32::narrow(pe.szExeFile)});
    } while (::Process32NextW(snap.get(), &pe));
    return out;
}

std::optional<std::filesystem::path> image_path(std::uint32_t pid) {
    win32::Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return std::nullopt;
    // Room for the longest path Windows allows. The count goes in as the capacity and comes back
    // as the length without the terminator.
    std::wstring buf(32768, L'\0');
    DWORD n = DWORD(buf.size());
    if (!::QueryFullProcessImageNameW(h.get(), 0, buf.data(), &n)) return std::nullopt;
    buf.resize(n);
    return std::filesystem::path(buf);
}

// The process handle closes on return; the program itself runs on.
Result<void> start(const Launch& l) {
    auto s = launch(l);
    if (!s) return std::unexpected(s.error());
    return {};
}

// A timeout is a normal result, not an error: the first field is false and the last tells whether
// the process was ended. Errors are left for a failed launch, wait or exit code query.
Result<Exit> run(const Launch& l, std::chrono::milliseconds timeout, bool end_on_timeout) {
    auto s = launch(l);
    if (!s) return std::unexpected(s.error());
    // without a process handle there is nothing to wait for and no exit code to report
    if (!s->process) return std::unexpected(win32::error(ERROR_INVALID_HANDLE));
    // The count becomes a 32-bit number of milliseconds; -1 turns into INFINITE and waits without
    // limit.
    DWORD w = ::WaitForSingleObject(s->process.get(), DWORD(timeout.count()));
    if (w == WAIT_TIMEOUT) {
        bool stopped = false;
        // TerminateProcess only starts the end, so up to 5 seconds more are spent waiting for it.
        // Child processes are not ended.
        if (end_on_timeout)
            stopped = ::TerminateProcess(s->process.get(), 1) &&
                      ::WaitForSingleObject(s->process.get(), 5000) == WAIT_OBJECT_0;
        return Exit{false, 0, stopped};
    }
    if (w != WAIT_OBJECT_0) return std::unexpected(win32::last_error());
    DWORD code = 0;
    if (!::GetExitCodeProcess(s->process.get(), &code)) return std::unexpected(win32::last_error());
    return Exit{true, code};
}

Result<void> shell_open(std::string_view target, std::string_view verb, std::string_view params) {
    auto t = win32::wide(target), v = win32::wide(verb), p = win32::wide(params);
    auto r = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, v.c_str(), t.c_str(), p.empty() ? nullptr : p.c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle: above 32 is success, anything else an
    // error.
    if (r > 32) return {};
    DWORD code = ::GetLastError();
    // The last error can be 0 even after a failure, so a code is picked from the return value and
    // the result never carries "success".
    if (code == 0) code = r == SE_ERR_ACCESSDENIED ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    return std::unexpected(win32::error(code));
}

}  // namespace os::proc

namespace os::window {

// An unset filter matches anything, while a given empty title matches only windows without one;
// hence null and "" are kept apart.
std::optional<Handle> find(std::optional<std::string_view> cls, std::optional<std::string_view> title) {
    std::wstring c = cls ? win32::wide(*cls) : L"", t = title ? win32::wide(*title) : L"";
    HWND h = ::FindWindowW(cls ? c.c_str() : nullptr, title ? t.c_str() : nullptr);
    if (!h) return std::nullopt;
    return Handle(h);
}

// True means the message was queued, not that the window has handled it.
bool post(Handle w, std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
    return ::PostMessageW(reinterpret_cast<HWND>(w), msg, wparam, lparam) != 0;
}

// Restoring comes first, because a minimized window would stay minimized when brought to the
// front. Windows may refuse the focus change, and that is not reported.
void restore_and_focus(Handle w) {
    auto h = reinterpret_cast<HWND>(w);
    ::ShowWindow(h, SW_RESTORE);
    ::SetForegroundWindow(h);
}

}  // namespace os::window
