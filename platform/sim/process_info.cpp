// The kernel's process records on the simulated PC: x64 SYSTEM_PROCESS_INFORMATION records built from
// the process list, processor times advancing with each process's share of the machine.
#include <chrono>
#include <cstring>

#include "platform/os/process_info.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace os::proc {

namespace {

// Also the offset at which a record's name characters begin, counted from the start of that
// record.
constexpr std::size_t header = record::size;  // no thread entries follow

// Copies the bytes with memcpy, so the offset needs no alignment for T. Nothing checks the range:
// the buffer must already reach at + sizeof v.
template <class T>
void put(std::vector<std::byte>& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

std::int64_t filetime_now() {
    using namespace std::chrono;
    auto unix100 = duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
    // FILETIME counts 100 ns ticks from 1601, so the count since 1970 is moved up by the ticks
    // between the two dates.
    return unix100.count() + 116444736000000000;
}

}  // namespace

Result<std::vector<std::byte>> system_processes() {
    struct Row {
        std::uint32_t pid;
        std::u16string name;
        std::int64_t create, cpu;
        std::uint64_t ws;
    };
    std::vector<Row> rows;
    bool fails = sim::read([&](const sim::Machine& m) {
        if (m.processes.records_fail) return true;
        auto now = filetime_now();
        double cores = m.sensors.cpu.cores ? m.sensors.cpu.cores : 1;
        rows.push_back({0, u"", sim::boot_time, 0, 8192});  // the idle process comes first, without a name
        for (auto& p : m.processes.list) {
            auto create = p.create_time ? p.create_time : sim::boot_time;
            // A creation time still ahead of the clock counts as no running time, so the processor
            // time never shrinks below p.cpu_time.
            double ran = now > create ? double(now - create) : 0;
            // The share is of the whole machine, hence the factor for cores: 10 s alive is
            // 100,000,000 ticks, and at 5 percent of 8 cores that adds 40,000,000 ticks, or 4 s.
            auto cpu = p.cpu_time + std::int64_t(ran * cores * p.cpu / 100);
            rows.push_back({p.pid, os::to_utf16(p.exe), create, cpu, p.working_set});
        }
        return false;
    });
    if (fails) return std::unexpected(os::error(ACCESS_DENIED));

    std::size_t size = 0;
    // Room for the name, its two-byte terminator and padding to a multiple of 8: five characters
    // need 12 bytes and take 16. The loop below must use the same formula, or it would write past
    // the buffer.
    for (auto& r : rows) size += header + ((r.name.size() * 2 + 2 + 7) & ~std::size_t(7));
    std::vector<std::byte> b(size);
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& r = rows[i];
        std::size_t name_bytes = r.name.size() * 2;
        std::size_t next = header + ((name_bytes + 2 + 7) & ~std::size_t(7));
        // The last record carries 0 here, which ends a reader's walk.
        put<std::uint32_t>(b, at + record::next, i + 1 < rows.size() ? std::uint32_t(next) : 0);
        put<std::int64_t>(b, at + record::create_time, r.create);
        put<std::int64_t>(b, at + record::user_time, r.cpu * 4 / 5);  // user time
        // Taken by subtraction, so the two parts add up exactly despite rounding: 7 ticks split
        // into 5 and 2.
        put<std::int64_t>(b, at + record::kernel_time, r.cpu - r.cpu * 4 / 5);  // kernel time
        put<std::uint16_t>(b, at + record::name_length, std::uint16_t(name_bytes));
        put<std::uint16_t>(b, at + record::name_length + 2, std::uint16_t(name_bytes + 2));
        // Points into this very buffer, so the records are good only while its storage lives.
        // Moving the vector keeps the pointers right; a copy would still point at the old storage.
        put<std::uint64_t>(b, at + record::name_buffer, name_bytes ? std::uint64_t(reinterpret_cast<std::uintptr_t>(b.data() + at + header)) : 0);
        put<std::uint64_t>(b, at + record::pid, r.pid);
        put<std::uint64_t>(b, at + record::working_set, r.ws);
        std::memcpy(b.data() + at + header, r.name.data(), name_bytes);
        at += next;
    }
    return b;
}

}  // namespace os::proc
