// The kernel's list of processes with their times and memory (NtQuerySystemInformation with
// SystemProcessInformation), as the raw records it writes. The records are walked above the seam.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/os/error.h"

namespace os::proc {

// Where the fields of one x64 SYSTEM_PROCESS_INFORMATION record lie (its thread entries follow it).
namespace record {
inline constexpr std::size_t next = 0x00;         // ULONG NextEntryOffset (0: the last record)
inline constexpr std::size_t create_time = 0x20;  // LARGE_INTEGER
inline constexpr std::size_t user_time = 0x28;
inline constexpr std::size_t kernel_time = 0x30;
inline constexpr std::size_t name_length = 0x38;  // UNICODE_STRING ImageName: USHORT Length (bytes),
inline constexpr std::size_t name_buffer = 0x40;  //   ..., PWSTR Buffer
inline constexpr std::size_t pid = 0x50;          // HANDLE UniqueProcessId
inline constexpr std::size_t working_set = 0x90;  // SIZE_T WorkingSetSize
inline constexpr std::size_t size = 0x100;
}  // namespace record

// The buffer as NtQuerySystemInformation filled it (x64 SYSTEM_PROCESS_INFORMATION records, whose image
// names point into the same buffer), trimmed to the length it reported. Starts at 1 MiB and grows as
// asked, at most 4 attempts; any other failure, or 4 size mismatches, is an error.
[[nodiscard]] Result<std::vector<std::byte>> system_processes();

}  // namespace os::proc
