// Microsoft Defender on the simulated PC. Its files stand on the simulated drive like any other: the
// scanner's copies are laid out whenever its service is asked about (the first step of every scan),
// as Windows ships them.
#include "platform/sim/defender.h"

#include <system_error>
#include <thread>

#include "platform/os/files.h"
#include "platform/os/service_status.h"
#include "platform/os/text.h"
#include "platform/sim/machine.h"

namespace sim {

namespace {

void lay_out_scanners(const Defender& d) {
    std::error_code ec;
    auto touch = [&](const std::filesystem::path& dir) {
        if (std::filesystem::exists(dir / "MpCmdRun.exe", ec)) return;
        if (os::create_dirs(dir)) (void)os::write_replace(dir / "MpCmdRun.exe", "MZ simulated Defender scanner\n");
    };
    auto base = [](const char* key) -> std::optional<std::filesystem::path> {
        auto below = read([&](const Machine& m) -> std::optional<std::string> {
            auto it = m.folders.find(key);
            if (it == m.folders.end()) return std::nullopt;
            return it->second;
        });
        if (!below) return std::nullopt;
        return drive_path(*below);
    };
    if (auto pd = base("program_data"))
        for (auto& v : d.platform) touch(*pd / "Microsoft" / "Windows Defender" / "Platform" / v);
    if (auto pf = base("program_files"); pf && d.program_files_scanner) touch(*pf / "Windows Defender");
}

}  // namespace

std::uint32_t defender_scanner(const os::proc::Launch& l) {
    if (l.args != std::vector<std::string>{"-Scan", "-ScanType", "1"}) return 0x80070057;  // E_INVALIDARG
    auto ms = read([](const Machine& m) { return m.defender.scan_ms; });
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return write([](Machine& m) {
        ++m.defender.scans;
        return m.defender.scan_exit;
    });
}

}  // namespace sim

namespace os::svc {

Status query(std::string_view service) {
    auto d = sim::read([](const sim::Machine& m) { return m.defender; });
    bool defender = os::iequals_ascii(service, "WinDefend");  // no other service is simulated
    if (defender) sim::lay_out_scanners(d);
    if (d.manager_fails) return {};
    Status out{true, std::nullopt};
    if (defender && d.service) out.state = *d.service;
    return out;
}

}  // namespace os::svc
