// The unhandled-exception filter of the process.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/os/crash.h"

namespace os {

namespace {

// Null until on_unhandled_fault sets it; filter then builds its text and reports it to nobody.
void (*fault_note)(const char*) = nullptr;

LONG WINAPI filter(EXCEPTION_POINTERS* info) {
    auto* rec = info ? info->ExceptionRecord : nullptr;
    char text[160];
    if (!rec) {
        std::snprintf(text, sizeof text, "unhandled exception");
    } else {
        // an address inside the program is given relative to its start, so notes from two runs compare
        auto at = reinterpret_cast<std::uintptr_t>(rec->ExceptionAddress);
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = L"";
        const wchar_t* name = L"";
        // The lookup takes an address anywhere inside a module and leaves its reference count
        // alone, so there is no handle to give back. When either call fails, the name stays empty
        // and the address is printed as it is, not as an offset.
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(rec->ExceptionAddress), &module) &&
            ::GetModuleFileNameW(module, path, MAX_PATH)) {
            name = path;
            for (const wchar_t* p = path; *p; ++p)
                if (*p == L'\\' || *p == L'/') name = p + 1;
            at -= reinterpret_cast<std::uintptr_t>(module);
        }
        std::snprintf(text, sizeof text, "unhandled exception 0x%08lX at %ls+0x%llx",
                      static_cast<unsigned long>(rec->ExceptionCode), name, static_cast<unsigned long long>(at));
    }
    if (fault_note) fault_note(text);
    // Ends the process without the system's own crash dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void on_unhandled_fault(void (*note)(const char* description)) {
    // Stored before the filter goes in, so a fault straight after finds its receiver. The text it
    // gets lives on filter's stack and is gone after the call.
    fault_note = note;
    ::SetUnhandledExceptionFilter(filter);
}

}  // namespace os
