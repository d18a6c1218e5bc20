// The busiest programs: processor share and memory over one second from two snapshots of the kernel's
// process records, grouped by executable name, named by their file description, with advice for the
// programs we know; and the network traffic of that second.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mon {

struct ProcInfo {
    std::string name;             // image name as reported ("" when the system gives none)
    std::int64_t create_time = 0; // 100 ns units
    std::int64_t cpu_time = 0;    // user + kernel, 100 ns units, saturating
    std::uint64_t working_set = 0;
    std::uint32_t pid = 0;
};

struct Proc {
    std::string name;  // the file description, or exe without ".exe"
    std::string exe;
    float cpu = 0;     // percent of the whole machine over the second, one decimal
    std::uint32_t mem_mb = 0;
    std::uint32_t count = 0;
    std::optional<std::string_view> kind, tip;
};

struct ProcTable {
    std::vector<Proc> procs;  // at most 12, busiest first
    std::uint32_t down_kbps = 0, up_kbps = 0;
    std::uint32_t cores = 1;
};

struct Advice {
    std::string_view kind, tip;
};
// The kind and tip for a lower-cased executable name we know.
std::optional<Advice> advise(std::string_view lower_exe);
// The number of names advise knows.
std::size_t advised_names();

// The processes of one snapshot from the kernel's records, the buffer's bounds checked at every step.
std::vector<ProcInfo> parse_processes(std::span<const std::byte> buffer);
// One snapshot (empty on failure).
std::vector<ProcInfo> processes();

// Received and sent bytes of the up hardware interfaces ((0, 0) on failure).
std::pair<std::uint64_t, std::uint64_t> net_bytes();

// exe with every trailing ".exe", then every trailing ".EXE", removed.
std::string plain_name(std::string_view exe);

// The rows from two snapshots `elapsed_ms` apart (before descriptions): grouped, sorted, first 12.
std::vector<Proc> busiest(const std::vector<ProcInfo>& a, const std::vector<ProcInfo>& b, std::uint64_t elapsed_ms,
                          std::uint32_t cores);
// KiB per second from two byte counters (0 when the counter went down or no time passed).
std::uint32_t rate_kbps(std::uint64_t first, std::uint64_t second, std::uint64_t elapsed_ms);

// File descriptions remembered per process. A process is known by its id and create time, so an id
// that Windows hands to another program is looked up afresh. Emptied when it holds more than 400.
class Descriptions {
public:
    using Lookup = std::function<std::optional<std::string>(std::uint32_t pid)>;
    // Names the rows from the first process of `b` with each row's exe (ASCII case ignored).
    void name_rows(std::vector<Proc>& rows, const std::vector<ProcInfo>& b, const Lookup& lookup);
    std::size_t size() const;

private:
    mutable std::mutex mu_;
    std::map<std::pair<std::uint32_t, std::int64_t>, std::optional<std::string>> cache_;
};
Descriptions& descriptions();

// The file description of a process's image (at most 60 characters); nothing when it has none.
std::optional<std::string> file_description(std::uint32_t pid);

// What one measurement needs; tests and the benchmark replace the parts.
struct ProcSources {
    std::function<std::vector<ProcInfo>()> snapshot = processes;
    std::function<std::pair<std::uint64_t, std::uint64_t>()> net = net_bytes;
    std::function<std::uint32_t()> cores;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<std::chrono::steady_clock::time_point()> now;
    Descriptions::Lookup describe = file_description;
    static ProcSources system();
};

// The measurement: about one second.
ProcTable process_table(const ProcSources& src = ProcSources::system());

nlohmann::ordered_json to_json(const ProcTable& t);

}  // namespace mon
