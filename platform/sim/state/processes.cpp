#include "processes.h"

#include "json_fields.h"

namespace sim {

SIM_JSON(Proc, pid, parent, exe, path)

void to_json(nlohmann::ordered_json& j, const Processes& v) {
    j = nlohmann::ordered_json::object();
    field(j, "list", v.list);
    field(j, "snapshot_fails", v.snapshot_fails);
    field(j, "next_pid", v.next_pid);
}

void from_json(const nlohmann::ordered_json& j, Processes& v) {
    take(j, "list", v.list);
    take(j, "snapshot_fails", v.snapshot_fails);
    take(j, "next_pid", v.next_pid);
}

void defaults(Processes& v) {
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
    add(3104, 2980, "explorer.exe", "C:\\Windows\\explorer.exe");
    add(4410, 3104, "Discord.exe", "C:\\Users\\Player\\AppData\\Local\\Discord\\app-1.0.9170\\Discord.exe");
    add(4822, 3104, "steam.exe", "C:\\Program Files (x86)\\Steam\\steam.exe");
    add(5120, 3104, "chrome.exe", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    add(5188, 5120, "chrome.exe", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    add(6010, 1012, "NVDisplay.Container.exe", "C:\\Windows\\System32\\DriverStore\\FileRepository\\nv_dispi.inf_amd64\\Display.NvContainer\\NVDisplay.Container.exe");
}

}  // namespace sim
