// DLL search limited to the system folder: a delay-loaded system DLL comes from there, whatever lies
// beside the program (platform/tests/planted_dlls.sh runs this beside planted copies).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/env.h"
#include "platform/os/power.h"

namespace {

std::filesystem::path module_path(const wchar_t* name) {
    HMODULE m = ::GetModuleHandleW(name);
    if (!m) return {};
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(m, path, MAX_PATH);
    return std::filesystem::path(std::wstring(path, n));
}

TEST(SystemDlls, ADelayLoadedCallTakesItsDllFromTheSystemFolder) {
    os::system_dlls_only();
    ASSERT_TRUE(module_path(L"powrprof.dll").empty()) << "loaded before its first call";
    // powrprof.dll is delay-loaded: its first call loads it
    (void)os::power::active_scheme();
    auto dll = module_path(L"powrprof.dll");
    ASSERT_FALSE(dll.empty()) << "powrprof.dll was not loaded by the call";
    wchar_t sys[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(sys, MAX_PATH);
    EXPECT_EQ(::CompareStringOrdinal(dll.parent_path().c_str(), -1, std::wstring(sys, n).c_str(), -1, TRUE), CSTR_EQUAL)
        << dll.string();
}

}  // namespace
