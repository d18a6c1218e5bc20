/*
 * Answers the peripherals command by running a fresh device listing and turning its three lists
 * into JSON, with keys in insertion order.
 */
#include "app/src/gear/commands.h"

namespace gear {

namespace {

// Starts as an array so that no devices gives [] and not null; a missing link is written as null,
// keeping every row's keys the same.
nlohmann::ordered_json list(const std::vector<Device>& devices) {
    auto j = nlohmann::ordered_json::array();
    for (auto& d : devices)
        j.push_back({{"name", d.name},
                     {"brand", d.brand},
                     {"app", d.app},
                     {"vid", d.vid},
                     {"pid", d.pid},
                     {"link", d.link ? nlohmann::ordered_json(*d.link) : nlohmann::ordered_json(nullptr)}});
    return j;
}

}  // namespace

nlohmann::ordered_json to_json(const Devices& d) {
    nlohmann::ordered_json j;
    j["mice"] = list(d.mice);
    j["keyboards"] = list(d.keyboards);
    j["audio"] = list(d.audio);
    return j;
}

cmd::Answer cmd_gear(const cmd::Args&) { return to_json(devices()); }

}  // namespace gear
