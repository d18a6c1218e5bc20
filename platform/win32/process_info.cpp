// The kernel's process records through ntdll's NtQuerySystemInformation.
#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "platform/os/process_info.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::proc {

namespace {

// Code that walks the records uses the record:: offsets. Comparing them with the SDK structure
// here stops the build on a target with another layout, instead of letting it read wrong fields.
// The name fields sit in a nested string, so two offsets are added.
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, NextEntryOffset) == record::next);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, CreateTime) == record::create_time);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, UserTime) == record::user_time);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, KernelTime) == record::kernel_time);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, ImageName) + offsetof(UNICODE_STRING, Length) == record::name_length);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, ImageName) + offsetof(UNICODE_STRING, Buffer) == record::name_buffer);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, UniqueProcessId) == record::pid);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, VirtualMemoryCounters) + offsetof(VM_COUNTERS, WorkingSetSize) ==
              record::working_set);

using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// Looked up once at run time; null if ntdll lacks the function.
QueryFn query_fn() {
    static QueryFn f = win32::system_function<QueryFn>(L"ntdll.dll", "NtQuerySystemInformation");
    return f;
}

constexpr ULONG process_information = 5;  // SystemProcessInformation
constexpr LONG length_mismatch = LONG(0xC0000004);

}  // namespace

// The bytes are raw records, each giving the distance to the next. Their names are absolute
// pointers into this same buffer, so the vector may be moved, but the names in a copy still point
// into the original.
Result<std::vector<std::byte>> system_processes() {
    auto q = query_fn();
    if (!q) return std::unexpected(win32::error(ERROR_PROC_NOT_FOUND));
    std::size_t size = 1024 * 1024;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<std::byte> buf(size);
        ULONG needed = 0;
        LONG s = q(process_information, buf.data(), ULONG(buf.size()), &needed);
        if (s == 0) {
            if (needed < buf.size()) buf.resize(needed);  // shrinking keeps the storage the names point into
            return buf;
        }
        // Only a buffer that is too small is worth another try; other statuses end the loop.
        if (s != length_mismatch) return std::unexpected(win32::error(ERROR_GEN_FAILURE));
        // Processes can start between calls, so 256 KiB is added to the larger size: 1.5 MiB
        // needed gives 1.75 MiB. The buffer grows even if needed came back as 0.
        size = std::max<std::size_t>(needed, size) + 256 * 1024;
    }
    return std::unexpected(win32::error(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace os::proc
