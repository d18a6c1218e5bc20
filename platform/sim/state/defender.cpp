#include "platform/sim/state/defender.h"

#include "platform/sim/state/json_fields.h"

namespace sim {

void to_json(nlohmann::ordered_json& j, const Defender& v) {
    j = nlohmann::ordered_json::object();
    field(j, "manager_fails", v.manager_fails);
    j["service"] = v.service ? nlohmann::ordered_json(*v.service) : nullptr;
    field(j, "platform", v.platform);
    field(j, "program_files_scanner", v.program_files_scanner);
    field(j, "scan_exit", v.scan_exit);
    field(j, "scan_ms", v.scan_ms);
    field(j, "scans", v.scans);
}

void from_json(const nlohmann::ordered_json& j, Defender& v) {
    take(j, "manager_fails", v.manager_fails);
    if (auto it = j.find("service"); it != j.end())
        v.service = it->is_null() ? std::nullopt : std::optional<std::uint32_t>(it->get<std::uint32_t>());
    take(j, "platform", v.platform);
    take(j, "program_files_scanner", v.program_files_scanner);
    take(j, "scan_exit", v.scan_exit);
    take(j, "scan_ms", v.scan_ms);
    take(j, "scans", v.scans);
}

void defaults(Defender& v) { v = Defender{}; }

}  // namespace sim
