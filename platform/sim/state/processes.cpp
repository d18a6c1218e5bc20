/*
 * Fills the simulated PC with its default processes and gives the process types their JSON
 * conversions. This takes two passes: the first appends each process with its id, parent, file
 * name and path; the second finds it again by id and adds processor share, memory, start time and
 * description. The ids in the two tables must therefore agree, since a process without a row in
 * the second keeps zeros and an empty description.
 */
#include "platform/sim/state/processes.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

namespace {
void busy(Processes& v);
}  // namespace

SIM_JSON(Proc, pid, parent, exe, path, create_time, cpu, cpu_time, working_set, description)

SIM_JSON(Processes, list, snapshot_fails, next_pid, records_fail)

void defaults(Processes& v) {
    // Appends without clearing the list first; the fields after the path keep their defaults until
    // busy fills them.
    auto add = [&](std::uint32_t pid, std::uint32_t parent, const char* exe, const char* path) {
        v.list.push_back({pid, parent, exe, path});
    };
    add(4, 0, "System", "");
    add(612, 4, "smss.exe", "C:\\Windows\\System32\\smss.exe");
    add(844, 612, "csrss.exe", "C:\\Windows\\System32\\csrss.exe");
    add(988, 612, "wininit.exe", "C:\\Windows\\System32\\wininit.exe");
    add(1012, 988, "services.exe", "C:\\Windows\\System32\\services.exe");
    add(1180, 1012, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    add(1304, 1012, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    add(2240, 1012, "MsMpEng.exe", "C:\\ProgramData\\Microsoft\\Windows Defender\\Platform\\MsMpEng.exe");
    // Parent 2980 is not in the list, so a walk up the parents ends here without reaching System.
    add(3104, 2980, "explorer.exe", "C:\\Windows\\explorer.exe");
    add(4410, 3104, "Discord.exe", "C:\\Users\\Player\\AppData\\Local\\Discord\\app-1.0.9170\\Discord.exe");
    add(4822, 3104, "steam.exe", "C:\\Program Files (x86)\\Steam\\steam.exe");
    add(5120, 3104, "chrome.exe", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    add(5188, 5120, "chrome.exe", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    add(6010, 1012, "NVDisplay.Container.exe", "C:\\Windows\\System32\\DriverStore\\FileRepository\\nv_dispi.inf_amd64\\Display.NvContainer\\NVDisplay.Container.exe");
    busy(v);
}

namespace {

// What each default process uses: share of the processor (percent of the machine), working set (MiB),
// minutes after boot it started, and its file description.
void busy(Processes& v) {
    struct Use {
        std::uint32_t pid;
        double cpu;
        std::uint64_t mib;
        std::int64_t minutes;
        const char* description;
    };
    const Use uses[] = {
        {4, 0.4, 0, 0, ""},
        {612, 0, 1, 0, "Windows Session Manager"},
        {844, 0.1, 6, 0, "Client Server Runtime Process"},
        {988, 0, 7, 0, "Windows Start-Up Application"},
        {1012, 0.1, 12, 0, "Services and Controller app"},
        {1180, 0.3, 38, 0, "Host Process for Windows Services"},
        {1304, 0.2, 21, 0, "Host Process for Windows Services"},
        {2240, 1.6, 310, 1, "Antimalware Service Executable"},
        {3104, 0.9, 182, 2, "Windows Explorer"},
        {4410, 2.1, 420, 4, "Discord"},
        {4822, 0.6, 96, 4, "Steam"},
        {5120, 3.2, 640, 30, "Google Chrome"},
        {5188, 1.4, 350, 30, "Google Chrome"},
        {6010, 0.3, 44, 0, "NVIDIA Container"},
    };
    for (auto& p : v.list)
        for (auto& u : uses)
            if (u.pid == p.pid) {
                p.cpu = u.cpu;
                // MiB to bytes: 640 becomes 671088640.
                p.working_set = u.mib << 20;
                // FILETIME counts steps of 100 ns, 600000000 to the minute, so 30 minutes put
                // Chrome 18000000000 after boot_time.
                p.create_time = boot_time + u.minutes * 600000000;
                // The share is cut to a whole number before the minutes multiply it: 3.2 and 30
                // give 320000 * 30 = 9600000, which is 0.96 s.
                p.cpu_time = std::int64_t(u.cpu * 1e5) * u.minutes;
                p.description = u.description;
            }
}

}  // namespace

}  // namespace sim
